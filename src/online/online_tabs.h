// The four tabs of the on-line window. Each holds its controls in a borderless scroll box at
// its top-left corner and lays them out in equal cells (online_layout.h): a grid for switches,
// values and the clock, one column for the protocol buttons.
#pragma once

#include <QWidget>
#include <vector>

#include "device/online_layout.h"

class QScrollArea;
class TButtonOnline;
class TClockGroup;
class TExtraLE;
class TRadioGroupOnline;

class TBaseTab : public QWidget {
    Q_OBJECT
  public:
    TBaseTab(const QString& caption, const char* objectName);

    const QString& caption() const { return caption_; }
    // Enables or disables every control of the tab.
    virtual void enable(bool enabled);
    // Places the controls in their cells and sizes the scroll box.
    virtual void arrange() = 0;
    // The scroll box's size as the last arrange() left it.
    verdimet::TSize box() const { return box_; }
    // The widget the controls live in.
    QWidget* content() const { return content_; }

  protected:
    // Places the controls at the layout's cells; those from resizeFrom on take the cell's size.
    void place(const std::vector<QWidget*>& controls, const verdimet::TCellLayout& layout,
               verdimet::TSize cell, size_t resizeFrom);
    static verdimet::TSize cellOf(const std::vector<QWidget*>& controls);

  private:
    QString caption_;
    QScrollArea* scroll_;
    QWidget* content_;
    verdimet::TSize box_{200, 115};
};

class TSwitchTab : public TBaseTab {
  public:
    TSwitchTab() : TBaseTab("Switches", "tsSwitches") {}
    void add(TRadioGroupOnline* group);
    void arrange() override;
    const std::vector<QWidget*>& controls() const { return groups_; }

  private:
    std::vector<QWidget*> groups_;
};

// Value group boxes first, then the choices, all in cells of one size.
class TValueTab : public TBaseTab {
  public:
    TValueTab() : TBaseTab("Values", "tsValues") {}
    void add(TExtraLE* value);
    void add(TRadioGroupOnline* choice);
    void arrange() override;

  private:
    std::vector<QWidget*> values_;
    std::vector<QWidget*> choices_;
};

class TTimeTab : public TBaseTab {
  public:
    TTimeTab() : TBaseTab("Time", "tsTime") {}
    void add(TClockGroup* clock);
    void enable(bool enabled) override;
    void arrange() override;
    const std::vector<TClockGroup*>& clocks() const { return clocks_; }

  private:
    std::vector<TClockGroup*> clocks_;
};

class TProtocolTab : public TBaseTab {
  public:
    TProtocolTab() : TBaseTab("Protocols", "tsProtocols") {}
    void add(TButtonOnline* button);
    void arrange() override;

  private:
    std::vector<QWidget*> buttons_;
};
