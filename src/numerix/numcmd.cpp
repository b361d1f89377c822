#include "numerix/numcmd.h"

#include <algorithm>
#include <exception>

#include "foundation/log.h"
#include "numerix/indexformat.h"

namespace ko {
namespace {

// A numbered "var" or "term" may use k up to this many times, a numbered condition name once.
constexpr int kFormulaConversions = 16;
constexpr int kNameConversions = 1;

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

const std::string& attribute(const TXmlNode& node, const char* name) {
    return node.attributes[name].value;
}

int32_t intAttribute(const TXmlNode& node, const char* name, int32_t absent) {
    return node.attributes.indexOf(name) < 0 ? absent : node.attributes[name].asInt();
}

bool boolAttribute(const TXmlNode& node, const char* name, bool absent) {
    return node.attributes.indexOf(name) < 0 ? absent : node.attributes[name].asBool();
}

// Whether a condition element lets its group go on, given its (numbered) name.
bool conditionHolds(const TXmlNode& condition, const std::string& name,
                    const std::vector<std::string>& names) {
    return contains(names, name) == (condition.name == "EXIST");
}

bool isCondition(const TXmlNode& node) {
    return node.name == "EXIST" || node.name == "NOEXIST";
}

}  // namespace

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
        const int at = document.indexOf("NUMERIX");
        if (at < 0) return;
        for (const TXmlNode* group : document[at]->children()) {
            if (group->is<TXmlComment>()) continue;
            if (attribute(*group, "type") == "none")
                readPlainGroup(names, *group);
            else
                readIndexedGroup(names, *group);
        }
    } catch (const std::exception&) {
        clear();
        logMessage("TNumCmd::create can not create numerix command\n");
    }
}

void TNumCmd::readPlainGroup(std::vector<std::string>& names, const TXmlNode& group) {
    for (const TXmlNode* child : group.children()) {
        if (isCondition(*child)) {
            if (!conditionHolds(*child, attribute(*child, "name"), names)) return;
        } else if (child->name == "FORMULA") {
            accept(names, *child, attribute(*child, "var"), attribute(*child, "term"));
        }
    }
}

void TNumCmd::readIndexedGroup(std::vector<std::string>& names, const TXmlNode& group) {
    for (int k = 1;; ++k) {
        if (k == kIndexLimit) {
            logMessage("TNumCmd::create -> group %s stopped at %d\n", group.name.c_str(),
                       kIndexLimit);
            return;
        }
        for (const TXmlNode* child : group.children()) {
            if (isCondition(*child)) {
                std::string name = formatWithIndex(attribute(*child, "name"), k, kNameConversions);
                if (!conditionHolds(*child, name, names)) return;
            } else if (child->name == "FORMULA") {
                accept(names, *child,
                       formatWithIndex(attribute(*child, "var"), k, kFormulaConversions),
                       formatWithIndex(attribute(*child, "term"), k, kFormulaConversions));
            }
        }
    }
}

void TNumCmd::accept(std::vector<std::string>& names, const TXmlNode& formula,
                     const std::string& var, const std::string& term) {
    if (formulas_.size() >= kMaxFormulas)
        raiseError("TNumCmd::create -> more than %zu formulas", kMaxFormulas);
    formulas_.push_back(var + "=" + term);
    accuracy_.push_back(intAttribute(formula, "accuracy", 3));
    visible_.push_back(boolAttribute(formula, "visible", true));
    exported_.push_back(boolAttribute(formula, "export", false));
    group_.push_back(intAttribute(formula, "group", -1));
    names.push_back(variableName(var));
}

}  // namespace ko
