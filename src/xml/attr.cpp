#include "xml/attr.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "foundation/log.h"
#include "xml/assign_source.h"

namespace ko {
namespace {

bool isLeadingSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int32_t TXmlAttr::asInt() const {
    size_t i = 0;
    while (i < value.size() && isLeadingSpace(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    int64_t magnitude = 0;
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (value[i] - '0');
        if (magnitude > limit) magnitude = limit;
    }
    return int32_t(negative ? -magnitude : magnitude);
}

bool TXmlAttr::asBool() const {
    std::string upper = value;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return upper == "TRUE" || upper == "YES";
}

void TXmlAttr::assign(TBase* source) {
    TXmlAttr* other = assignSource<TXmlAttr>(source);
    name = other->name;
    value = other->value;
}

void TXmlAttr::write(TStream& stream) const {
    // Values are written as they are, never escaped. A value read from single quotes may hold
    // double quotes; it goes back in single quotes, or the file could not be read again.
    char quote =
        value.find('"') != std::string::npos && value.find('\'') == std::string::npos ? '\'' : '"';
    stream.writeChar(' ');
    stream.write(name.data(), int(name.size()));
    stream.writeChar('=');
    stream.writeChar(quote);
    stream.write(value.data(), int(value.size()));
    stream.writeChar(quote);
}

void TXmlAttrList::add(TXmlAttr* attr) {
    if (indexOf(attr->name) >= 0) {
        std::string name = attr->name;
        delete attr;
        raiseError("TXmlAttrList::add attr: %s exist", name.c_str());
    }
    items_.push_back(attr);
}

int TXmlAttrList::indexOf(const std::string& name) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i]->name == name) return int(i);
    }
    return -1;
}

TXmlAttr& TXmlAttrList::operator[](const std::string& name) {
    int index = indexOf(name);
    if (index < 0) raiseError("TXmlAttrList::operator[] attr: %s not exist", name.c_str());
    return *items_[size_t(index)];
}

const TXmlAttr& TXmlAttrList::operator[](const std::string& name) const {
    return const_cast<TXmlAttrList&>(*this)[name];
}

void TXmlAttrList::clear() {
    for (TXmlAttr* attr : items_)
        delete attr;
    items_.clear();
}

void TXmlAttrList::assign(TBase* source) {
    TXmlAttrList* other = assignSource<TXmlAttrList>(source);
    if (other == this) return;
    clear();
    // Names are checked against a set, not by add's search of the list, so copying an element
    // with very many attributes takes linear time. A repeated name still goes through add,
    // which refuses it.
    std::unordered_set<std::string_view> names;
    for (const TXmlAttr* attr : other->items_) {
        std::unique_ptr<TXmlAttr> copy(attr->clone());
        if (!names.insert(attr->name).second) {
            add(copy.release());
            continue;
        }
        append(copy.get());
        copy.release();
    }
}

TXmlAttrList* TXmlAttrList::clone() const {
    auto* copy = new TXmlAttrList;
    for (const TXmlAttr* attr : items_)
        copy->items_.push_back(attr->clone());
    return copy;
}

void TXmlAttrList::write(TStream& stream) const {
    for (const TXmlAttr* attr : items_)
        attr->write(stream);
}

}  // namespace ko
