/*
 * Keeps the process-wide registry that maps class names to creator functions. initFactory creates
 * the single TSimpleFactory or adds a reference to it, and doneFactory releases one.
 * registerObject and createObject go through it and raise when it is absent or a name is taken or
 * unknown.
 */
#include "foundation/factory.h"

#include "foundation/log.h"

namespace ko {

TBase* TSimpleFactory::createClass(const char* name) {
    logMessage("TFactory::createClass -> %s\n", name);
    if (!hasClass(name)) return nullptr;
    // Reached only after hasClass found the name, so operator[] inserts no empty entry.
    return creators_[name]();
}

bool TSimpleFactory::regClass(const char* name, Creator creator) {
    logMessage("TFactory::regClass -> %s\n", name);
    if (hasClass(name)) return false;
    creators_[name] = creator;
    return true;
}

bool TSimpleFactory::hasClass(const char* name) {
    return creators_.count(name) != 0;
}

namespace {
// Written only at start-up and shut-down on the main thread, before and after any worker.
TSimpleFactory* theFactory = nullptr;
}  // namespace

bool initFactory() {
    if (theFactory)
        theFactory->addRef();
    else
        theFactory = new TSimpleFactory();
    return true;
}

void doneFactory() {
    // Only the call whose release reports zero clears the pointer, so nested init and done calls
    // pair up.
    if (theFactory && theFactory->release() == 0) theFactory = nullptr;
}

TFactory* factory() {
    return theFactory;
}

void registerObject(const char* name, Creator creator) {
    if (!theFactory || !theFactory->regClass(name, creator))
        raiseError("registerObject -> Can not register object %s", name);
}

TBase* createObject(const char* name) {
    TBase* object = theFactory ? theFactory->createClass(name) : nullptr;
    if (!object) raiseError("createObject -> Can create object %s", name);
    return object;
}

}  // namespace ko
