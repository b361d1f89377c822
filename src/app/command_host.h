// What the document and instrument commands need of the window they serve: a parent for their
// dialogs, the document in front, a place for a record that came, and word that something the
// menus or pages show has changed. The main window implements it; the commands know nothing
// else of it.
#pragma once

#include <QString>

class QWidget;
class TDataForm;
namespace verdimet {
class TVmData;
}

class CommandHost {
  public:
    // The window dialogs and messages are centred on; closing it ends the program.
    virtual QWidget* hostWindow() = 0;
    virtual TDataForm* activeView() const = 0;
    // Opens a record as a new page, or offers it to the active view first ("Add to opened").
    // False when the active view took it in but could not walk all of it (it has said so).
    virtual bool takeRecord(verdimet::TVmData* record, const QString& caption) = 0;
    // The active document was saved under a new name.
    virtual void activeCaptionChanged() = 0;
    // The instrument's or the documents' state changed: menus and pages follow.
    virtual void stateChanged() = 0;

  protected:
    ~CommandHost() = default;
};
