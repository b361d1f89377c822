// The offline sub-commands of verdimet-cli. Each returns the process exit status; failures are
// raised as ko::Exception and reported by main as one line.
#pragma once

#include <string>

#include "cli/experiment_input.h"

namespace verdimet::cli {

struct DecodeOptions {
    std::string file;
    bool image = false;    // the file is a raw memory image, taken as a format-14 download
    bool json = false;     // one JSON object instead of the table
    bool samples = false;  // also every measured transient
};

struct ExportOptions {
    std::string file;
    std::string output;
    bool sourceData = false;
    bool computedValues = false;
    bool description = false;
    bool gps = false;
    int selected = -1;  // the grid column of "Selected Only"; -1: every value
    bool ft = false;    // the legacy export's boxes
    bool qy = false;
};

struct ConvertOptions {
    std::string file;
    std::string output;
};

struct ImageOptions {
    std::string image;
    std::string output;
    int format = 14;
};

struct AttachGpsOptions {
    std::string file;
    std::string gpsLog;
    std::string output;
    double offset = 0;  // seconds added to the instrument's times
    double gap = 60;    // the longest time between two points a value is placed between
    // --offset or --gap given: a logger file is interpolated too, not merged whole
    bool interpolateLogger = false;
};

struct TableOptions {
    std::string file;
    bool image = false;  // the file is a raw memory image, as for decode
    std::string output;
    std::string format;            // csv, xlsx, geojson or kml; "": by the output's extension
    std::string transients;        // "": no transient file
    bool transientsSheet = false;  // a workbook's sheet "Transients"
};

struct StatsOptions {
    ExperimentOptions input;
    std::string params;  // comma-separated; "": every parameter with a value
    bool json = false;
};

struct CurvesOptions {
    ExperimentOptions input;
    std::string norm;  // raw, ffm, v, wok, woj
    std::string output;
};

int runDecode(const DecodeOptions& options);
int runExport(const ExportOptions& options);
int runConvert(const ConvertOptions& options);
int runImage(const ImageOptions& options);
int runAttachGps(const AttachGpsOptions& options);
int runTable(const TableOptions& options);
int runStats(const StatsOptions& options);
int runCurves(const CurvesOptions& options);

}  // namespace verdimet::cli
