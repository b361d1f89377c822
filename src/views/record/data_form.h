// A document's view: all that the main window knows of a document.
#pragma once

#include <QString>
#include <QWidget>

#include <string>

#include "data/record_walk.h"
#include "data/vmdata.h"
#include "exchange/gps_attach.h"
#include "exchange/value_table.h"

class TDataForm : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

    // The record holds data that has not been saved.
    virtual bool isModified() const = 0;
    // Writes the record to the file and clears the modified flag; raises when it cannot.
    virtual void saveToFile(const QString& path) = 0;
    // Runs the export dialog and writes the export file.
    virtual void exportData() = 0;
    // Takes in another record (a download or a loaded file): declined, taken, or taken with an
    // error of its walk (the values before the fault stay, and the view has said so).
    virtual verdimet::TRecordWalk::TAddResult addData(verdimet::TVmData* record) = 0;
    virtual verdimet::TVmData* getRecord() const = 0;
    // Gives the values their GPS positions from a GPS file of any kind (a logger's file
    // merged whole unless the options say otherwise); a record that keeps none declines.
    virtual verdimet::TGpsAttachResult attachGpsFile(const std::string&,
                                                     const verdimet::TGpsAttachOptions&) {
        verdimet::TGpsAttachResult declined;
        declined.failure = verdimet::TGpsAttachFailure::noGpsSection;
        declined.detail = "the record is of a version that keeps no GPS positions";
        return declined;
    }
    // Writes every value as one table in the request's format and, when asked, the measured
    // transients in long form; raises when a file cannot be written.
    virtual verdimet::TTableExport exportTable(const verdimet::TTableRequest& request) = 0;
    // Some value holds a measured transient.
    virtual bool hasTransients() const { return false; }
    // Edit > Copy: puts what is selected in the view onto the clipboard as tab-separated text
    // with a header row; a view with nothing to copy does nothing.
    virtual void copySelection() {}

    // The document's name as it was created or loaded ("Untitled - 3", a file's path); exports
    // write it. Saving under another name changes only the page's caption.
    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption) { caption_ = caption; }
    // What the page shows: the caption, then the path of the last save.
    const QString& pageCaption() const { return pageCaption_; }
    void setPageCaption(const QString& caption) { pageCaption_ = caption; }

  signals:
    // An edit (a description, the notes) may have changed isModified().
    void modifiedChanged();

  private:
    QString caption_, pageCaption_;
};
