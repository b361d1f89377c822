// Measurements of an experiment for the window's tests and pictures: leaves of two described
// groups and one without a description, each with Fv/Fm, Fo and a fast fluorescence rise whose
// levels are its own (a drought leaf rises later and lower).
#pragma once

#include <cmath>

#include "analysis/measurements.h"

namespace gui_test {

inline verdimet::TMeasurementSet twoGroupsOfLeaves(int perGroup = 5) {
    verdimet::TMeasurementSet set;
    int index = 0;
    for (const char* group : {"control", "drought", ""}) {
        const bool drought = std::string(group) == "drought";
        const int count = *group ? perGroup : 1;
        for (int k = 0; k < count; ++k) {
            verdimet::TMeasurement& m = set.add();
            m.index = ++index;
            m.description = *group ? std::string(group) + "_" + std::to_string(k + 1) : "";
            const double spread = 0.01 * ((k * 7) % 5 - 2);
            const double fo = 400 + 10 * k, fm = (drought ? 1700 : 2100) * (1 + spread);
            const double tau = (drought ? 900 : 600) * (1 + spread);
            for (int i = 0; i <= 40; ++i) {
                const double t = 10 * std::pow(10.0, i / 8.0);  // 10 us to 1 s
                // An O-J rise, then J-I-P.
                const double f = fo + (fm - fo) * (0.45 * (1 - std::exp(-t / tau)) +
                                                   0.55 * (1 - std::exp(-t / (60 * tau))));
                m.timeUs.push_back(t);
                m.signal.push_back(f);
            }
            m.levels = {m.signal.front(), fo + (fm - fo) * 0.2, fo + (fm - fo) * 0.45,
                        m.signal.back()};
            set.setValue(m, "Fv/Fm", (m.levels.fm - m.levels.fo) / m.levels.fm);
            set.setValue(m, "Fo", fo);
            set.setValue(m, "PI_ABS", (drought ? 1.2 : 2.4) * (1 + 3 * spread));
        }
    }
    return set;
}

}  // namespace gui_test
