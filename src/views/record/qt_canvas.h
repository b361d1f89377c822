// The core's canvas over a QPainter: measured values paint their grid cells through it. Texts
// are the instrument's Latin-1 bytes.
#pragma once

#include <QFont>
#include <QPainter>

#include "data/canvas.h"

class QtCanvas : public verdimet::TCanvas {
  public:
    // Draws with the painter's font family in the sizes the values ask for.
    explicit QtCanvas(QPainter& painter);

    void setFontSize(int points) override;
    int textWidth(const std::string& text) override;
    int textHeight(const std::string& text) override;
    void textRect(const ko::TRect& clip, int x, int y, const std::string& text) override;
    void fillRect(const ko::TRect& rect, verdimet::TColor color) override;
    void frameRect(const ko::TRect& rect, verdimet::TColor color) override;

    static QColor toQColor(verdimet::TColor color);
    static QRect toQRect(const ko::TRect& rect);
    static ko::TRect toTRect(const QRect& rect);

  private:
    QPainter& painter_;
    QFont font_;
};
