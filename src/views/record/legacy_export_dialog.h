// The legacy view's export dialog: which lines go into the file, and the file.
#pragma once

#include <QDialog>

class QCheckBox;

class TfmExport : public QDialog {
    Q_OBJECT
  public:
    explicit TfmExport(QWidget* parent = nullptr);

    bool exportFt() const;
    bool exportQy() const;
    // The file chosen when the dialog closed with Ok.
    const QString& fileName() const { return fileName_; }

  private:
    void ok();

    QCheckBox* cbFt;
    QCheckBox* cbQY;
    QString fileName_;
};

// The save dialog of both export dialogs: "Export", *.txt; asks before replacing a file.
QString chooseExportFile(QWidget* parent);
