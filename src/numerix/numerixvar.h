// The typed values of the Numerix engine: numbers, strings, unbound names and time series.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base.h"

namespace ko {

class TNumerix;
class TDoubleVar;

// A value on the engine's operand stack or in its variable table. The type name takes part in
// choosing the function an operator calls, so it is part of the language.
class TNumerixVar : public virtual TBase {
  public:
    explicit TNumerixVar(std::string type) : type_(std::move(type)) {}

    virtual const std::string& typeName() const { return type_; }
    TNumerixVar* clone() const override = 0;
    // This value as a number, or null: the test every arithmetic operand and series element
    // goes through, cheaper than a dynamic_cast.
    virtual TDoubleVar* asDouble() { return nullptr; }

  private:
    std::string type_;
};

class TDoubleVar : public TNumerixVar {
  public:
    explicit TDoubleVar(double value = 0.0) : TNumerixVar("double"), value(value) {}
    TDoubleVar* clone() const override { return new TDoubleVar(value); }
    TDoubleVar* asDouble() override { return this; }

    double value;
};

class TStringVar : public TNumerixVar {
  public:
    explicit TStringVar(std::string text) : TNumerixVar("string"), text(std::move(text)) {}
    TStringVar* clone() const override { return new TStringVar(text); }

    std::string text;
};

// A name that was not bound to a variable when the expression ran; assignment and declaration
// bind it.
class TNamedVar : public TNumerixVar {
  public:
    TNamedVar(TNumerix* engine, std::string name)
        : TNumerixVar("variable"), engine_(engine), name_(std::move(name)) {}
    TNamedVar* clone() const override { return new TNamedVar(engine_, name_); }

    // Stores a copy of the value as the engine's variable of this name; the caller keeps its
    // own reference.
    void bind(const TNumerixVar& value) const;
    const std::string& name() const { return name_; }

  private:
    TNumerix* engine_;  // not owned: the engine that created this name
    std::string name_;
};

// A time series: elements keyed by a time in microseconds. The producer adds times in
// ascending order and the look-ups rely on it. A transient's samples are added as plain
// numbers and made into objects only when an expression takes one element itself (F{t}),
// which it then shares with the series, as it shares every other element.
class TMapVar : public TNumerixVar {
  public:
    struct TEntry {
        int32_t time;
        double number;               // the element while it is a plain number
        mutable TNumerixVar* value;  // the element as an object, one reference held; or null
    };

    TMapVar() : TNumerixVar("map") {}
    TMapVar(const TMapVar&) = delete;
    TMapVar& operator=(const TMapVar&) = delete;
    ~TMapVar() override;

    // "map" when empty, else "map[" + the type of the element at the smallest time + "]".
    const std::string& typeName() const override;
    TMapVar* clone() const override;

    // Takes over one reference to the value. A time already present raises
    // "TVectorVar::add -> time is exist"; the series stays as it was and the value is released.
    void add(int32_t time, TNumerixVar* value);
    // Adds a number, as add does a TDoubleVar holding it.
    void addNumber(int32_t time, double number);
    // Room for this many elements, so that adding them allocates once.
    void reserve(size_t count);
    int count() const { return int(keys_.size()); }
    // The element at a position of the adding order, with a reference for the caller; raises
    // "TVectorVar::byIndex -> index out of range" outside 0 ... count - 1.
    TNumerixVar* byIndex(int index) const;
    // The number of the element at a position of the adding order (range as byIndex), or none
    // when the element is no number.
    std::optional<double> numberAt(int index) const;
    // The number an element holds, or none when it is no number.
    static std::optional<double> numberOf(const TEntry& entry);
    // The position of the time nearest to the given one (the later one on a tie); -1 when empty.
    int nearestIndex(int32_t time) const;
    // The element nearest to the time, with a reference for the caller; null when empty.
    TNumerixVar* at(int32_t time) const;

    const std::vector<int32_t>& keys() const { return keys_; }
    // The elements in ascending time.
    const std::vector<TEntry>& entries() const { return entries_; }
    // The first element at or after the time, and the first after it (ends of a time window).
    std::vector<TEntry>::const_iterator lowerBound(int32_t time) const;
    std::vector<TEntry>::const_iterator upperBound(int32_t time) const;

  private:
    void insert(const TEntry& entry);
    const TEntry& entryAt(int index) const;
    // The element as an object, made from its number on first use.
    static TNumerixVar* object(const TEntry& entry);

    std::vector<TEntry> entries_;   // ascending time
    std::vector<int32_t> keys_;     // in adding order
    mutable std::string typeName_;  // made anew only when the first element's type changes
};

}  // namespace ko
