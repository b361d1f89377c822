/*
 * Builds the `logbook` command with its add, list, export, flag and group actions, and runs the
 * chosen action on a logbook file. Parsing fills one shared LogbookOptions: each action's callback
 * records which action was named, and addFilterOptions binds the same filter fields for list,
 * export, flag and group. runLogbook copies the instrument into the filter, shows flagged rows
 * when ids are named without --flagged, checks the filter, opens the logbook and dispatches. list
 * reads the rows page by page, each page starting after the last row of the one before; edit
 * refuses a filter that names nothing.
 */
#include "cli/logbook_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/terminal_text.h"
#include "logbook/logbook.h"
#include "logbook/logbook_files.h"
#include "logbook/logbook_table.h"

namespace verdimet::cli {

namespace {

using Json = nlohmann::ordered_json;

// A selection that names nothing would take the whole logbook: an edit must name its measurements.
bool selectsSome(const TLogbookFilter& f) {
    // f.group is tested for being given at all, so --group "" (measurements of no group) still
    // counts as a selection.
    return !f.from.empty() || !f.to.empty() || !f.instrument.empty() || !f.protocol.empty() ||
           !f.kind.empty() || !f.text.empty() || f.group || !f.ids.empty();
}

std::string plural(int64_t n, const char* one, const char* many) {
    // plural(1, ...) gives "1 measurement"; 0 and every other count take the plural form, as in "0
    // measurements".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void addFilterOptions(CLI::App* action, LogbookOptions& options) {
    // CLI11 writes into these references while parsing, so options must outlive the parse.
    TLogbookFilter& f = options.filter;
    action->add_option("--from", f.from,
                       "From this date or time on (2024-05, 2024-05-14, 2024-05-14T08:30)");
    action->add_option("--to", f.to, "Up to this date or time, which is included whole");
    // Bound to options.instrument rather than the filter, because add uses the same field for the
    // files' instrument; runLogbook copies it into the filter for the other actions.
    action->add_option("--instrument", options.instrument, "Of this instrument (its identity)");
    action->add_option("--protocol", f.protocol, "Of this protocol or reading (OJIP, Fo, NDVI)");
    action->add_option("--text", f.text, "With this text in the description, in any letter case");
    // A function option, so that an empty argument still sets the group, which then selects
    // measurements of no group.
    action->add_option_function<std::string>(
        "--group", [&f](const std::string& group) { f.group = group; },
        "In this group (\"\" for measurements of no group)");
    action
        ->add_option_function<std::string>(
            "--flagged",
            [&options](const std::string& flagged) {
                // Marks the choice as explicit so that runLogbook does not switch it to shown when
                // --id is given.
                options.flaggedGiven = true;
                // The IsMember check lets only the three names through, so any value other than
                // only or shown here is hidden.
                options.filter.flagged = flagged == "only"    ? TFlaggedRows::only
                                         : flagged == "shown" ? TFlaggedRows::shown
                                                              : TFlaggedRows::hidden;
            },
            "Flagged measurements: hidden (the default; shown with --id), shown or only")
        ->check(CLI::IsMember({"hidden", "shown", "only"}));
    action->add_option("--id", f.ids, "Only this measurement (as list shows its id); repeatable");
}

int add(TLogbook& logbook, const LogbookOptions& options) {
    TAddSummary total;
    // Each file is added and reported on its own line, and its counts are summed for the total.
    for (const std::string& path : options.files) {
        const TAddSummary added =
            addFile(logbook, logbookFile(path, options.image, options.instrument));
        std::printf("%s: %s\n", path.c_str(), addSummaryText(added).c_str());
        total.added += added.added;
        total.present += added.present;
    }
    // The total is printed only for two or more files, since with one file it would repeat that
    // file's line.
    if (options.files.size() > 1)
        std::printf("%s, %d already in the logbook\n",
                    plural(total.added, "new measurement", "new measurements").c_str(),
                    total.present);
    std::printf("logbook: %s\n", logbook.path().c_str());
    return 0;
}

// An absent latitude or longitude becomes JSON null rather than a missing key; ordered_json keeps
// the keys in this order in the output.
Json entryJson(const TLogbookEntry& e) {
    auto number = [](const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); };
    return {{"id", e.id},
            {"instrument", e.instrument},
            {"time", e.time},
            {"kind", e.kind},
            {"protocol", e.protocol},
            {"description", e.description},
            {"group", e.group},
            {"flagged", e.flagged},
            {"flag_reason", e.flagReason},
            {"latitude", number(e.latitude)},
            {"longitude", number(e.longitude)},
            {"source_index", e.sourceIndex}};
}

constexpr int kIdWidth = 8, kTimeWidth = 21, kInstrumentWidth = 16, kProtocolWidth = 18,
              kGroupWidth = 12;

void printRow(const TLogbookEntry& e) {
    const std::string id = std::to_string(e.id);
    // The id is right-aligned in kIdWidth - 2 columns and followed by two spaces: id 42 gives 4
    // spaces, "42" and 2 spaces, 8 columns. std::max keeps a longer id from giving a negative
    // count.
    std::string line = std::string(size_t(std::max(0, kIdWidth - 2 - int(id.size()))), ' ') + id +
                       "  " + padded(e.time, kTimeWidth) +
                       padded(e.instrument.empty() ? "-" : e.instrument, kInstrumentWidth) +
                       padded(e.protocol, kProtocolWidth) +
                       padded(e.group.empty() ? "-" : e.group, kGroupWidth) + e.description;
    // The reason is shown only when one was given: "[flagged]" or "[flagged: reason]".
    if (e.flagged) line += "  [flagged" + (e.flagReason.empty() ? "" : ": " + e.flagReason) + "]";
    std::cout << line << "\n";
}

// Page after page, so that a logbook of any size is listed in little memory.
int list(TLogbook& logbook, const LogbookOptions& options) {
    // The full count under the filter lets the footer say "N of M" when --limit cut the list.
    const int64_t count = logbook.count(options.filter);
    // A limit of -1 lists every row; with 50 matching rows and --limit 20, 20 are shown.
    const int64_t shown = options.limit < 0 ? count : std::min<int64_t>(count, options.limit);
    if (options.json)
        std::cout << "[";
    else if (shown > 0)
        std::cout << padded(std::string(kIdWidth - 4, ' ') + "Id", kIdWidth)
                  << padded("Time", kTimeWidth) << padded("Instrument", kInstrumentWidth)
                  << padded("Protocol", kProtocolWidth) << padded("Group", kGroupWidth)
                  << "Description\n";
    TLogbookPage page;
    page.limit = 1000;
    int64_t listed = 0;
    while (listed < shown) {
        // Each page asks only for what is still to be listed: 2500 rows give pages of 1000, 1000
        // and 500.
        page.limit = int(std::min<int64_t>(1000, shown - listed));
        // page.after makes each page continue after the last row of the one before, and an empty
        // page ends the loop early.
        const std::vector<TLogbookEntry> rows = logbook.rows(options.filter, {}, page);
        if (rows.empty()) break;
        for (const TLogbookEntry& row : rows) {
            if (options.json)
                std::cout << (listed ? ",\n  " : "\n  ") << entryJson(row).dump();
            else
                printRow(row);
            ++listed;
        }
        page.after = rows.back();
    }
    if (options.json)
        std::cout << (listed ? "\n]\n" : "]\n");
    else
        std::cout << plural(listed, "measurement", "measurements")
                  << (listed < count ? " of " + std::to_string(count) : "") << "\n";
    return 0;
}

int exportTable(TLogbook& logbook, const LogbookOptions& options) {
    const TTableExport written = exportLogbookTable(logbook, options.filter, options.output);
    std::printf("Table written: %s, %zu reading and result columns\n",
                plural(int64_t(written.rows), "measurement", "measurements").c_str(),
                written.columns);
    return 0;
}

int edit(TLogbook& logbook, const LogbookOptions& options) {
    // Exit status 2 is the one main returns for a parse error.
    if (!selectsSome(options.filter)) {
        std::fprintf(stderr,
                     "verdimet-cli: name the measurements with --id or a filter (--from, --to, "
                     "--instrument, --protocol, --text, --group)\n");
        return 2;
    }
    // The ids are read once, so the count printed and the rows changed are the same set.
    const std::vector<int64_t> ids = logbook.ids(options.filter);
    const std::string measurements = plural(int64_t(ids.size()), "measurement", "measurements");
    // Both flag and group reach edit; anything other than group is a flag action.
    if (options.action == LogbookOptions::Action::group) {
        logbook.setGroup(ids, options.group);
        if (options.group.empty())
            std::printf("%s taken out of their group\n", measurements.c_str());
        else
            std::printf("%s put in the group %s\n", measurements.c_str(), options.group.c_str());
    } else if (options.clear) {
        logbook.unflag(ids);
        std::printf("%s no longer flagged\n", measurements.c_str());
    } else {
        logbook.flag(ids, options.reason);
        std::printf("%s flagged\n", measurements.c_str());
    }
    return 0;
}

}  // namespace

CLI::App* addLogbookCommand(CLI::App& app, LogbookOptions& options) {
    // Every action writes into the same options, and runLogbook reads them after the parse.
    CLI::App* command = app.add_subcommand(
        "logbook", "The logbook of every measurement added: add, list, export, flag, group");
    command->add_option("--logbook", options.logbook,
                        "Logbook file (default: $XDG_DATA_HOME/verdimet/logbook.sqlite)");
    // Exactly one action must be named.
    command->require_subcommand(1);
    command->fallthrough();  // --logbook also after the action
    using Action = LogbookOptions::Action;
    // The callback runs when its action is parsed and records which action it was in
    // options.action.
    auto action = [&](const char* name, const char* description, Action which) {
        CLI::App* sub = command->add_subcommand(name, description);
        sub->callback([&options, which] { options.action = which; });
        return sub;
    };

    CLI::App* addAction =
        action("add", "Add the measurements of data files or memory images", Action::add);
    addAction->add_option("FILE", options.files, "Data files, memory images or archived downloads")
        ->required();
    addAction->add_flag(
        "--image", options.image,
        "The files are raw memory images, taken as format-14 downloads (the download "
        "archive's images are known by their names)");
    addAction->add_option("--instrument", options.instrument,
                          "The instrument the files come from (its identity)");

    CLI::App* listAction = action("list", "List the measurements the filters take", Action::list);
    addFilterOptions(listAction, options);
    listAction->add_flag("--json", options.json, "Print a JSON list of objects");
    listAction->add_option("--limit", options.limit, "At most this many measurements")
        ->check(CLI::NonNegativeNumber);

    CLI::App* exportAction =
        action("export", "Write the measurements as the CSV table of verdimet-cli table",
               Action::exportTable);
    addFilterOptions(exportAction, options);
    exportAction->add_option("-o", options.output, "CSV file to write: one row per measurement")
        ->required();

    CLI::App* flagAction = action(
        "flag", "Flag measurements: hidden from lists and analysis, never deleted", Action::flag);
    addFilterOptions(flagAction, options);
    auto* reason = flagAction->add_option("--reason", options.reason, "Why they are flagged");
    // excludes makes giving both --clear and --reason a parse error.
    flagAction->add_flag("--clear", options.clear, "Take the flag away")->excludes(reason);

    CLI::App* groupAction = action("group", "Put measurements in a group", Action::group);
    // The group name is positional and required, so "" must be typed to take measurements out of
    // their group.
    groupAction->add_option("NAME", options.group, "The group (\"\" takes them out of theirs)")
        ->required();
    addFilterOptions(groupAction, options);
    return command;
}

int runLogbook(LogbookOptions options) {
    using Action = LogbookOptions::Action;
    // add registers no filter options, so only the other actions build and check the filter.
    if (options.action != Action::add) {
        options.filter.instrument = options.instrument;
        // Naming ids without --flagged shows flagged rows as well, so that a flagged measurement
        // can be listed or unflagged by its id.
        if (!options.flaggedGiven && !options.filter.ids.empty())
            options.filter.flagged = TFlaggedRows::shown;
        checkFilter(options.filter);
    }
    // Only an add makes a logbook; the other actions need one.
    TLogbook logbook(options.logbook.empty() ? defaultLogbookPath() : options.logbook,
                     options.action == Action::add);
    // Every action ends in one of these returns.
    switch (options.action) {
        case Action::add:
            return add(logbook, options);
        case Action::list:
            return list(logbook, options);
        case Action::exportTable:
            return exportTable(logbook, options);
        case Action::flag:
        case Action::group:
            return edit(logbook, options);
    }
    // Reached only for an action value outside the enumeration.
    return 1;
}

}  // namespace verdimet::cli
