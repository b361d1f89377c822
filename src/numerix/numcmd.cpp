#include "numerix/numcmd.h"

#include <exception>
#include <unordered_set>

#include "foundation/log.h"
#include "numerix/indexformat.h"

namespace ko {
namespace {

// A numbered "var" or "term" may use k up to this many times, a numbered condition name once.
constexpr int kFormulaConversions = 16;
constexpr int kNameConversions = 1;

const std::string& attribute(const TXmlNode& node, const char* name) {
    return node.attributes[name].value;
}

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
// against thousands of names, so look-ups go through a hash set instead of walking the list.
class TNumCmd::TKnownNames {
  public:
    explicit TKnownNames(std::vector<std::string>& names)
        : names_(names), index_(names.begin(), names.end()) {}

    bool contains(const std::string& name) const { return index_.count(name) != 0; }
    void add(const std::string& name) {
        names_.push_back(name);
        index_.insert(name);
    }
    // Whether a condition element lets its group go on, given its (numbered) name.
    bool conditionHolds(const TXmlNode& condition, const std::string& name) const {
        return contains(name) == (condition.name == "EXIST");
    }

  private:
    std::vector<std::string>& names_;
    std::unordered_set<std::string> index_;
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
        const int at = document.indexOf("NUMERIX");
        if (at < 0) return;
        for (const TXmlNode* group : document[at]->children()) {
            if (group->is<TXmlComment>()) continue;
            if (attribute(*group, "type") == "none")
                readPlainGroup(known, *group);
            else
                readIndexedGroup(known, *group);
        }
    } catch (const std::exception&) {
        clear();
        logMessage("TNumCmd::create can not create numerix command\n");
    }
}

void TNumCmd::readPlainGroup(TKnownNames& names, const TXmlNode& group) {
    for (const TXmlNode* child : group.children()) {
        if (isCondition(*child)) {
            if (!names.conditionHolds(*child, attribute(*child, "name"))) return;
        } else if (child->name == "FORMULA") {
            accept(names, *child, attribute(*child, "var"), attribute(*child, "term"));
        }
    }
}

void TNumCmd::readIndexedGroup(TKnownNames& names, const TXmlNode& group) {
    for (int k = 1;; ++k) {
        if (k == kIndexLimit) {
            logMessage("TNumCmd::create -> group %s stopped at %d\n", group.name.c_str(),
                       kIndexLimit);
            return;
        }
        for (const TXmlNode* child : group.children()) {
            if (isCondition(*child)) {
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
    if (formulas_.size() >= kMaxFormulas)
        raiseError("TNumCmd::create -> more than %zu formulas", kMaxFormulas);
    formulas_.push_back(var + "=" + term);
    accuracy_.push_back(intAttribute(formula, "accuracy", 3));
    visible_.push_back(boolAttribute(formula, "visible", true));
    exported_.push_back(boolAttribute(formula, "export", false));
    group_.push_back(intAttribute(formula, "group", -1));
    names.add(variableName(var));
}

}  // namespace ko
