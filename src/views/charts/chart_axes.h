// The axes the charts of the graph pages and the Experiments window share: the time axis of a
// fluorescence rise (logarithmic, in milliseconds) and linear axes whose ticks stay at round
// values whatever range a zoom gives them.
#pragma once

#include <QString>

class QLogValueAxis;
class QValueAxis;

// Keeps the axis's ticks at round values (1-2-5 steps) and its labels to the decimals they
// need, now and after every change of its range.
void keepRoundTicks(QValueAxis* axis);

// A linear axis with round ticks and a title.
QValueAxis* roundValueAxis(const QString& title);

// A logarithmic time axis in milliseconds, as the graph pages draw it.
QLogValueAxis* logTimeAxis(const QString& title = "Time [ms]");
