// The charts of an experiment, built from the analysis results: a box plot of one parameter,
// a radar of the parameters relative to the control, the normalised transients and their
// difference curves. The Experiments window shows them in a chart view and a PDF report paints
// the same charts, so they hold nothing of a window: each call returns a new chart that the
// caller owns (a QChartView it is given to takes it over).
#pragma once

#include <QColor>
#include <QString>
#include <span>

#include "analysis/group_statistics.h"
#include "analysis/measurements.h"
#include "analysis/transients.h"

class QChart;

// A box per sample (group) with its whiskers and outliers, as R's boxplot() draws them; a
// sample without values gets no box.
QChart* boxPlotChart(const std::string& parameter, std::span<const verdimet::TGroupSample> samples);

// Every group's mean of each parameter over the control's mean, around a polar chart: the
// control is the circle at 1. A ratio the control cannot give (a mean of 0 or none) is left
// out. controlRow indexes the rows of each parameter (as controlGroup gives it); the ungrouped
// are not drawn.
QChart* radarChart(std::span<const verdimet::TParameterStatistics> table, size_t controlRow);

enum class TransientCurves {
    groupMeans,    // each group's mean with a band of one SD either side
    measurements,  // every curve of the set, coloured by group
};

// The normalised transients on a logarithmic time axis (ms), the signal axis titled by the
// normalisation. `set` names the measurements (their numbers in the legend).
QChart* transientChart(const verdimet::TCurveSet& curves, const verdimet::TMeasurementSet& set,
                       TransientCurves shown);

// Each group's mean less the control's (ΔV; the L-band with W_OK, the K-band with W_OJ) on a
// logarithmic time axis, with the control's zero line. Without a control it has no curves and
// its title says to choose one.
QChart* differenceChart(const verdimet::TCurveSet& curves);

// "F", "F/Fm", "V", "W_OK", "W_OJ" and their differences ("ΔV", "ΔW_OK (L-band)", ...).
QString normalisationTitle(verdimet::TNormalisation normalisation);
QString differenceTitle(verdimet::TNormalisation normalisation);

// The colour of the group at the index, the same in every chart.
QColor groupColor(size_t group);

// What a screen reader says of a chart: its title and every series with its points.
QString chartDescription(const QChart* chart);
