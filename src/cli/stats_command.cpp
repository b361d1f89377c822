// stats: per group and parameter the summary, the tests against the control and the ANOVA, as
// CSV (a row per group and parameter) or one JSON object.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "analysis/group_statistics.h"
#include "analysis/statistics_table.h"
#include "cli/commands.h"
#include "cli/experiment_input.h"
#include "foundation/log.h"
#include "foundation/mstream.h"

namespace verdimet::cli {

namespace {

using Json = nlohmann::ordered_json;

// The parameters named, or every one that some measurement has a value of.
std::vector<size_t> chosenParameters(const TMeasurementSet& set, const std::string& list) {
    std::vector<size_t> chosen;
    const std::vector<std::string> names = splitList(list);
    // Named parameters are kept in the order given, a name given twice is chosen twice, and an
    // unknown name raises. With no names, each parameter is taken in column order if at least one
    // measurement has a non-NaN value of it.
    if (!names.empty()) {
        for (const std::string& name : names) {
            const auto found = set.find(name);
            if (!found)
                ko::raiseError(
                    "no measurement has a parameter '%s'; the names are those of the "
                    "columns of verdimet-cli table",
                    name.c_str());
            chosen.push_back(*found);
        }
        return chosen;
    }
    for (size_t p = 0; p < set.parameters().size(); ++p)
        for (const TMeasurement& m : set.measurements())
            if (!std::isnan(TMeasurementSet::value(m, p))) {
                chosen.push_back(p);
                // One value is enough, so the break stops scanning the other measurements.
                break;
            }
    return chosen;
}

// NaN and the infinities become null, because JSON has no number for them.
Json number(double value) {
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

void printJson(const std::vector<TParameterStatistics>& table) {
    Json rows = Json::array(), anova = Json::array();
    for (const TParameterStatistics& parameter : table) {
        for (const TGroupRow& row : parameter.rows) {
            const TSummary& s = row.summary;
            Json j = {{"group", row.group},
                      {"parameter", parameter.parameter},
                      {"n", s.n},
                      {"missing", s.missing},
                      {"mean", number(s.mean)},
                      {"sd", number(s.sd)},
                      {"se", number(s.se)},
                      {"median", number(s.median)},
                      {"q1", number(s.q1)},
                      {"q3", number(s.q3)},
                      {"ci_low", number(s.ciLow)},
                      {"ci_high", number(s.ciHigh)}};
            // t, df, p and p_holm appear only on rows that were compared with the control, so a
            // reader must treat them as optional.
            if (row.compared) {
                j["t"] = number(row.test.t);
                j["df"] = number(row.test.df);
                j["p"] = number(row.test.p);
                j["p_holm"] = number(row.pHolm);
            }
            rows.push_back(std::move(j));
        }
        // One ANOVA entry is added per parameter, after all of its group rows.
        const TAnova& a = parameter.anova;
        anova.push_back({{"parameter", parameter.parameter},
                         {"f", number(a.f)},
                         {"df_between", number(a.dfBetween)},
                         {"df_within", number(a.dfWithin)},
                         {"p", number(a.p)}});
    }
    std::cout << Json{{"rows", rows}, {"anova", anova}}.dump(2) << "\n";
}

}  // namespace

int runStats(const StatsOptions& options) {
    const TMeasurementSet set = loadMeasurements(options.input);
    const TGrouping grouping = groupMeasurements(set, options.input);
    const std::vector<size_t> parameters = chosenParameters(set, options.params);
    // controlOf gives the control group named by the input options, and each group's test is made
    // against it.
    const auto table = groupStatistics(set, grouping, parameters, controlOf(options.input));
    if (options.json) {
        printJson(table);
    } else {
        ko::TMStream out;
        writeStatisticsCsv(out, table);
        // The CSV is built in memory and written to stdout in one call.
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    // This runs after the output, so its note does not interrupt the table or the JSON.
    noteUngrouped(set, grouping);
    return 0;
}

}  // namespace verdimet::cli
