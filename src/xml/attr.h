// Attributes of an XML element or prolog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/storable.h"
#include "foundation/stream.h"

namespace ko {

class TXmlAttr : public TPersist {
  public:
    TXmlAttr() = default;
    TXmlAttr(const std::string& name, const std::string& value) : name(name), value(value) {}

    std::string asString() const { return value; }
    // The leading decimal integer of the value (white space, an optional sign, digits up to the
    // first non-digit); 0 without digits. Values beyond 32 bits are held at the nearest limit.
    int32_t asInt() const;
    // True for "TRUE" and "YES" in any letter case; anything else is false.
    bool asBool() const;

    // Copies name and value; raises "TBase::as() -> %s" for anything but an attribute.
    void assign(TBase* source) override;
    TXmlAttr* clone() const override { return new TXmlAttr(name, value); }
    // Writes ` name="value"`, the value byte for byte; a value holding double quotes and no
    // single quote is written in single quotes.
    void write(TStream& stream) const;

    std::string name;
    std::string value;  // as written in the document
};

// The attributes of one element in the order they were added; names are unique. The list owns
// its attributes.
class TXmlAttrList : public TPersist {
  public:
    TXmlAttrList() = default;
    TXmlAttrList(const TXmlAttrList&) = delete;
    TXmlAttrList& operator=(const TXmlAttrList&) = delete;
    ~TXmlAttrList() override { clear(); }

    // Takes ownership. A name already present raises "TXmlAttrList::add attr: %s exist" (the
    // offered attribute is destroyed and the list left as it was).
    void add(TXmlAttr* attr);
    // Position of the attribute with that name, or -1.
    int indexOf(const std::string& name) const;
    // The attribute with that name; raises "TXmlAttrList::operator[] attr: %s not exist".
    TXmlAttr& operator[](const std::string& name);
    const TXmlAttr& operator[](const std::string& name) const;
    int count() const { return int(items_.size()); }
    const std::vector<TXmlAttr*>& items() const { return items_; }
    void clear();

    // Replaces this list by copies of the source's attributes; raises "TBase::as() -> %s" for
    // anything but an attribute list.
    void assign(TBase* source) override;
    TXmlAttrList* clone() const override;
    void write(TStream& stream) const;

  private:
    friend class TXmlTree;
    // Appends without the search for the name: for a caller that knows it is new.
    void append(TXmlAttr* attr) { items_.push_back(attr); }

    std::vector<TXmlAttr*> items_;
};

}  // namespace ko
