/*
 * Builds a formula set from a document's NUMERIX element. Each child group is read either once
 * (type "none") or repeatedly with k = 1, 2, .... Its EXIST and NOEXIST conditions are checked
 * against a name list that grows as formulas are accepted. TKnownNames wraps the caller's list
 * with a hash index, and accept appends each formula's identifier through it while adding one
 * entry to every parallel list. create clears the set first and again on any exception.
 */
#include "numerix/numcmd.h"

#include <exception>
#include <functional>
#include <unordered_map>

#include "foundation/log.h"
#include "numerix/indexformat.h"

namespace ko {
namespace {

// A numbered "var" or "term" may use k up to this many times, a numbered condition name once.
constexpr int kFormulaConversions = 16;
// A second conversion in a condition name stays as literal text.
constexpr int kNameConversions = 1;

const std::string& attribute(const TXmlNode& node, const char* name) {
    return node.attributes[name].value;
}

// An absent attribute gives the default passed in.
int32_t intAttribute(const TXmlNode& node, const char* name, int32_t absent) {
    return node.attributes.indexOf(name) < 0 ? absent : node.attributes[name].asInt();
}

bool boolAttribute(const TXmlNode& node, const char* name, bool absent) {
    return node.attributes.indexOf(name) < 0 ? absent : node.attributes[name].asBool();
}

bool isCondition(const TXmlNode& node) {
    return node.name == "EXIST" || node.name == "NOEXIST";
}

}  // namespace

// The names list of a create call. An indexed group may test each of its conditions 999 times
// against thousands of names, so look-ups go through a hash index instead of walking the list.
// The index holds positions, not copies: numbered names can be 4095 bytes long.
class TNumCmd::TKnownNames {
  public:
    // Holds a reference to the caller's vector, so names added here land in that vector, which
    // must outlive this object.
    explicit TKnownNames(std::vector<std::string>& names) : names_(names) {
        for (size_t i = 0; i < names_.size(); ++i)
            index(i);
    }

    bool contains(const std::string& name) const { return find(name, hash_(name)); }
    void add(const std::string& name) {
        names_.push_back(name);
        index(names_.size() - 1);
    }
    // Whether a condition element lets its group go on, given its (numbered) name.
    bool conditionHolds(const TXmlNode& condition, const std::string& name) const {
        // EXIST passes when the name is known, and NOEXIST passes when it is not.
        return contains(name) == (condition.name == "EXIST");
    }

  private:
    bool find(const std::string& name, size_t hash) const {
        // Different names with equal hashes share a bucket, so each candidate is compared by its
        // text.
        auto [first, last] = positions_.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (names_[it->second] == name) return true;
        return false;
    }
    // A name already present is not indexed again, so repeats do not lengthen a look-up.
    void index(size_t position) {
        const size_t hash = hash_(names_[position]);
        if (!find(names_[position], hash)) positions_.emplace(hash, position);
    }

    std::vector<std::string>& names_;
    std::hash<std::string> hash_;
    std::unordered_multimap<size_t, size_t> positions_;  // hash of a name -> its position
};

std::string TNumCmd::variableName(const std::string& displayName) {
    std::string name = displayName;
    for (char& c : name) {
        switch (c) {
            case '/':
                c = 'L';
                break;
            case '-':
                c = 'M';
                break;
            case '+':
                c = 'P';
                break;
            case '(':
            case ')':
                c = 'Z';
                break;
            case '*':
                c = 'K';
                break;
            case ' ':
                c = '_';
                break;
            default:
                break;
        }
    }
    return name;
}

void TNumCmd::clear() {
    formulas_.clear();
    accuracy_.clear();
    visible_.clear();
    exported_.clear();
    group_.clear();
}

void TNumCmd::create(std::vector<std::string>& names, const TXmlNode& document) {
    clear();
    try {
        TKnownNames known(names);
        // Only the first NUMERIX element is read; without one, the set stays empty.
        const int at = document.indexOf("NUMERIX");
        if (at < 0) return;
        for (const TXmlNode* group : document[at]->children()) {
            if (group->is<TXmlComment>()) continue;
            if (attribute(*group, "type") == "none")
                readPlainGroup(known, *group);
            else
                readIndexedGroup(known, *group);
        }
    } catch (const std::exception& e) {
        clear();
        logMessage("TNumCmd::create can not create numerix command\n");
        logMessage("TNumCmd::create -> %s\n", e.what());
    }
}

void TNumCmd::readPlainGroup(TKnownNames& names, const TXmlNode& group) {
    for (const TXmlNode* child : group.children()) {
        if (isCondition(*child)) {
            // The first failing condition ends the group: formulas above it stay accepted and
            // those below are skipped. Each accepted formula adds its identifier, so a condition
            // may test a name produced earlier in the same group.
            if (!names.conditionHolds(*child, attribute(*child, "name"))) return;
        } else if (child->name == "FORMULA") {
            accept(names, *child, attribute(*child, "var"), attribute(*child, "term"));
        }
    }
}

void TNumCmd::readIndexedGroup(TKnownNames& names, const TXmlNode& group) {
    // Each pass tests and accepts in document order. The group ends at the first condition that
    // fails, keeping formulas already accepted in that pass.
    for (int k = 1;; ++k) {
        // k therefore runs at most from 1 to 999.
        if (k == kIndexLimit) {
            logMessage("TNumCmd::create -> group %s stopped at %d\n", group.name.c_str(),
                       kIndexLimit);
            return;
        }
        for (const TXmlNode* child : group.children()) {
            if (isCondition(*child)) {
                // With "Fm%d" and k = 3, the name tested is "Fm3".
                std::string name = formatWithIndex(attribute(*child, "name"), k, kNameConversions);
                if (!names.conditionHolds(*child, name)) return;
            } else if (child->name == "FORMULA") {
                accept(names, *child,
                       formatWithIndex(attribute(*child, "var"), k, kFormulaConversions),
                       formatWithIndex(attribute(*child, "term"), k, kFormulaConversions));
            }
        }
    }
}

void TNumCmd::accept(TKnownNames& names, const TXmlNode& formula, const std::string& var,
                     const std::string& term) {
    // The raised error is caught in create, which empties the whole set.
    if (formulas_.size() >= kMaxFormulas)
        raiseError("TNumCmd::create -> more than %zu formulas", kMaxFormulas);
    formulas_.push_back(var + "=" + term);
    accuracy_.push_back(intAttribute(formula, "accuracy", 3));
    visible_.push_back(boolAttribute(formula, "visible", true));
    exported_.push_back(boolAttribute(formula, "export", false));
    group_.push_back(intAttribute(formula, "group", -1));
    // The known name is in identifier form, so "Fv/Fm" makes "FvLFm" known, not "Fv/Fm".
    names.add(variableName(var));
}

}  // namespace ko
