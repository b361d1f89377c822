// The single-shot readings of the instrument, one class per kind.
#pragma once

#include <memory>
#include <vector>

#include "data/anyvalue.h"
#include "data/ntable.h"

namespace verdimet {

// Fo and Ft: a flash reading less its background.
class TFlashValue : public TAnyValue {
  public:
    TFlashValue(TPackedTime time, int flash, int background)
        : TAnyValue(time), flash(flash), background(background) {}
    int value() const { return readingDifference(flash, background); }
    TCellContent cellContent() const override;
    int flash, background;
};

class TFoValue : public TFlashValue {
  public:
    using TFlashValue::TFlashValue;
    std::string title() const override { return "Fo"; }
};

class TFtValue : public TFlashValue {
  public:
    using TFlashValue::TFlashValue;
    std::string title() const override { return "Ft"; }
};

class TQYValue : public TAnyValue {
  public:
    TQYValue(TPackedTime time, int foFlash, int foBackground, int fmFlash, int fmBackground)
        : TAnyValue(time),
          foFlash(foFlash),
          foBackground(foBackground),
          fmFlash(fmFlash),
          fmBackground(fmBackground) {}
    // (Fm - Fo) / Fm, or 0 when Fm or Fm - Fo is 0.
    float qy() const;
    std::string title() const override { return "QY"; }
    TCellContent cellContent() const override;
    int foFlash, foBackground, fmFlash, fmBackground;
};

// PRI and NDVI: (a - b) / (a + b) of two LED readings.
class TIndexValue : public TAnyValue {
  public:
    TIndexValue(TPackedTime time, int a, int b) : TAnyValue(time), a(a), b(b) {}
    float index() const { return float(a - b) / float(a + b); }
    TCellContent cellContent() const override;
    virtual const char* labelA() const = 0;
    virtual const char* labelB() const = 0;
    int a, b;
};

class TPRIValue : public TIndexValue {
  public:
    using TIndexValue::TIndexValue;
    std::string title() const override { return "PRI"; }
    const char* labelA() const override { return "525 [nm]"; }
    const char* labelB() const override { return "592 [nm]"; }
};

class TNDVIValue : public TIndexValue {
  public:
    using TIndexValue::TIndexValue;
    std::string title() const override { return "NDVI"; }
    const char* labelA() const override { return "635 [nm]"; }
    const char* labelB() const override { return "760 [nm]"; }
};

class T4LEDValue : public TAnyValue {
  public:
    T4LEDValue(TPackedTime time, int led565, int led660, int led635, int led760)
        : TAnyValue(time), led565(led565), led660(led660), led635(led635), led760(led760) {}
    std::string title() const override { return "MURPI"; }
    TCellContent cellContent() const override;
    int led565, led660, led635, led760;
};

class TODValue : public TAnyValue {
  public:
    TODValue(TPackedTime time, int tag, int flash, int background, int level)
        : TAnyValue(time), tag(tag), flash(flash), background(background), level(level) {}
    // -log10((flash - background) / level), NaN when that ratio is not positive.
    double od() const;
    std::string title() const override;
    TCellContent cellContent() const override;
    int tag, flash, background, level;
};

class TNValue : public TAnyValue {
  public:
    // The table is the record's; it may be absent and must outlive the value.
    TNValue(TPackedTime time, uint8_t kind, float reading, const TNTable* table)
        : TAnyValue(time), kind(kind), reading(reading), table(table) {}
    // K1 + (K0 - K1) / (1 + (reading / K2) ^ K3) with the entry of `kind`; raises
    // "Unknown id for N-Table" when there is none.
    float content() const;
    std::string title() const override;
    TCellContent cellContent() const override;
    uint8_t kind;
    float reading;
    const TNTable* table;

  private:
    TNTable::DATA entry() const;
};

// base ^ exponent as the nitrogen curve computes it: exponent 0 gives 1, base 0 gives 0, an
// integral exponent multiplies (or divides) repeatedly, any other uses exp and ln.
float intPowerOrExp(float base, float exponent);

// A reading shown as one big figure: temperature, voltage, GFP.
class TFloatValue : public TAnyValue {
  public:
    TFloatValue(TPackedTime time, float value) : TAnyValue(time), value(value) {}
    TCellContent cellContent() const override;
    float value;
};

class TTemperatureValue : public TFloatValue {
  public:
    using TFloatValue::TFloatValue;
    std::string title() const override {
        return "Temperature [\xB0"
               "C]";
    }
};

class TVoltageValue : public TFloatValue {
  public:
    using TFloatValue::TFloatValue;
    std::string title() const override { return "Voltage [V]"; }
};

class TGFPValue : public TFloatValue {
  public:
    using TFloatValue::TFloatValue;
    std::string title() const override { return "GFP"; }
};

class TPARValue : public TAnyValue {
  public:
    TPARValue(TPackedTime time, int value) : TAnyValue(time), value(value) {}
    std::string title() const override { return "PAR [uE]"; }
    TCellContent cellContent() const override;
    int value;
};

class TALAIValue;
// A record's ALAI reference readings, sorted by their time key.
using TRefList = std::vector<std::unique_ptr<TALAIValue>>;

class TALAIValue : public TAnyValue {
  public:
    // A reference reading (tag 22).
    TALAIValue(TPackedTime time, int value);
    // A measurement (tag 21): its reference is interpolated from the record's references.
    TALAIValue(TPackedTime time, int value, const TRefList& references);
    // value / reference, NaN when there is no reference to divide by.
    double alai() const;
    std::string title() const override { return isReference ? "ALAI - ref" : "ALAI"; }
    TCellContent cellContent() const override;
    int value;
    float reference;
    bool isReference;
};

// ((( month * 32 + day) * 24 + hour) * 60 + minute) * 60 + second; the year does not enter.
int64_t referenceKey(TPackedTime time);
// The reference at a time, interpolated linearly between the readings around it.
float interpolateReference(const TRefList& references, TPackedTime time);
void sortReferences(TRefList& references);

class TBWIValue : public TAnyValue {
  public:
    TBWIValue(TPackedTime time, int risk, int bwi, int fo, int fm)
        : TAnyValue(time), risk(risk), bwi(bwi), fo(fo), fm(fm) {}
    int fv() const { return readingDifference(fm, fo); }
    double qy() const { return double(fv()) / double(fm); }
    // "LOW", "HIGH", "FAIL" or "UNKNOWN".
    std::string riskText() const;
    std::string title() const override { return "BWI"; }
    TCellContent cellContent() const override;
    void writeRow(ko::TStream& stream, uint8_t flags) override;
    int risk, bwi, fo, fm;
};

}  // namespace verdimet
