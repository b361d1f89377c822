/*
 * Builds the record view around a walk: page tabs holding the Data page (grid beside the details
 * panel), the Notes page and graph pages created through the walk's onGraph hook. The constructor
 * installs hooks and connections before the walk runs; takeWalk then takes ownership of the walk,
 * loads the notes and starts storing their edits. Description and note edits write into the
 * record, set it modified and emit modifiedChanged. Graph pages join the tabs later through
 * PageTabs, so pages() and showGraphOf insert waiting pages before using them.
 */
#include "views/record/record_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "exchange/export_file.h"
#include "foundation/storable.h"
#include "views/graphs/graph_page.h"
#include "views/record/export_dialog.h"
#include "views/record/page_tabs.h"
#include "views/record/record_grid.h"
#include "views/record/record_model.h"
#include "views/record/value_delegate.h"
#include "views/record/value_details_model.h"
#include "views/record/view_state.h"
#include "widgets/file_dialogs.h"
#include "widgets/latin1.h"
#include "widgets/latin1_edit.h"
#include "widgets/message_box.h"

using namespace verdimet;

namespace {
// The record stores CRLF line ends; storeNotes converts them back when writing.
QString notesFromRecord(const std::string& notes) {
    return fromLatin1Bytes(notes).replace("\r\n", "\n");
}
}  // namespace

TVerdimetForm10a::TVerdimetForm10a(TRecordWalk& walk, ViewState& state, QWidget* parent)
    : TDataForm(parent), walking_(walk), state_(state) {
    pages_ = new PageTabs;
    pages_->setObjectName("PageControl");
    pages_->setTabPosition(QTabWidget::South);
    pages_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages_);

    // The model exists before the grid and the delegate, which both take it by reference.
    model_ = new RecordModel(walking_, this);
    grid_ = new RecordGrid(*model_, state_);
    grid_->setObjectName("Grid");
    grid_->setAccessibleName("Data");
    // The delegate is parented to the grid (its constructor passes the view as parent), so it goes
    // with the grid.
    grid_->setItemDelegate(new ValueDelegate(*model_, *grid_, state_));
    dataPage_ = new QSplitter(Qt::Horizontal);
    dataPage_->setObjectName("DataPage");
    dataPage_->setAccessibleName("Data");
    dataPage_->setChildrenCollapsible(false);
    dataPage_->addWidget(grid_);
    dataPage_->addWidget(makeDetailsPanel());
    // The grid takes extra width; the details panel keeps its own.
    dataPage_->setStretchFactor(0, 1);
    dataPage_->setStretchFactor(1, 0);
    // Focus given to the Data page lands in the grid.
    dataPage_->setFocusProxy(grid_);
    pages_->addTab(dataPage_, "Data");
    QWidget::setTabOrder(grid_, details_);  // Tab leaves the grid for the panel beside it
    notes_ = new NotesEdit;
    notes_->setObjectName("Notes");
    notes_->setAccessibleName("Notes");
    pages_->addTab(notes_, "Notes");

    // Starts with no value, which shows the prompt in the details title.
    showDetailsOf(-1);

    // The walk calls this once for each curve it plans; placeGraph makes the page if needed and
    // adds the curve.
    walking_.onGraph = [this](TMeasureValue& value, const TGraphPlan& plan) {
        placeGraph(value, plan);
    };
    connect(model_, &RecordModel::descriptionEdited, this, &TVerdimetForm10a::descriptionEdited);
    connect(grid_, &RecordGrid::graphWanted, this, &TVerdimetForm10a::showGraphOf);
    connect(grid_, &RecordGrid::copyWanted, this, &TVerdimetForm10a::copySelection);
    connect(grid_->selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            [this](const QModelIndex& current) { showDetailsOf(current.column()); });
    // The current value's column may come only with the walk's end (the first values).
    connect(model_, &QAbstractItemModel::columnsInserted, this,
            [this] { showDetailsOf(grid_->currentIndex().column()); });
    // A graph page builds its content only when its tab becomes current.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (auto* graph = qobject_cast<GraphPage*>(pages_->widget(page))) graph->build();
    });
}

void TVerdimetForm10a::takeWalk(std::unique_ptr<TRecordWalk> walk) {
    walk_ = std::move(walk);
    // Shows the graph pages the walk has added, then puts the Data page in front.
    pages_->showAddedPages();
    pages_->setCurrentIndex(0);
    notes_->setPlainText(notesFromRecord(walking_.record().notes));
    // Connected only after the notes are loaded, so loading them does not mark the record
    // modified.
    connect(notes_, &QPlainTextEdit::textChanged, this, &TVerdimetForm10a::storeNotes);
}

// The pages (and the charts holding the values' curves) go before the values they show.
TVerdimetForm10a::~TVerdimetForm10a() {
    // The member walk_ is destroyed after this body, so pages and model are deleted while the
    // values they point at still exist.
    delete pages_;
    delete model_;
}

QWidget* TVerdimetForm10a::makeDetailsPanel() {
    detailsPanel_ = new QWidget;
    detailsPanel_->setObjectName("DetailsPanel");
    detailsPanel_->setAccessibleName("Details");
    auto* layout = new QVBoxLayout(detailsPanel_);
    layout->setContentsMargins(4, 4, 0, 0);
    detailsTitle_ = new QLabel;
    detailsTitle_->setWordWrap(true);
    detailsTitle_->setObjectName("DetailsTitle");
    detailsTitle_->setAccessibleName("Details of");
    detailsTitle_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(detailsTitle_);

    detailsModel_ = new ValueDetailsModel(this);
    details_ = new QTableView;
    details_->setObjectName("DetailsTable");
    details_->setAccessibleName("Readings and results");
    details_->setModel(detailsModel_);
    details_->setSelectionBehavior(QAbstractItemView::SelectRows);
    details_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the details table instead of moving between its cells.
    details_->setTabKeyNavigation(false);
    details_->setWordWrap(false);
    details_->verticalHeader()->hide();
    details_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    details_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    details_->horizontalHeader()->setStretchLastSection(true);
    // The name column starts 110 pixels wide; the last column stretches to fill the rest.
    details_->horizontalHeader()->resizeSection(ValueDetailsModel::columnName, 110);
    // The filter gives the panel its own copy key (see eventFilter).
    details_->installEventFilter(this);
    layout->addWidget(details_);
    detailsPanel_->setMinimumWidth(160);
    detailsPanel_->resize(260, detailsPanel_->height());

    // Starts as the shared state says, then follows it whenever any view changes it.
    detailsPanel_->setVisible(state_.detailsShown());
    connect(&state_, &ViewState::detailsShownChanged, detailsPanel_, &QWidget::setVisible);
    return detailsPanel_;
}

void TVerdimetForm10a::showDetailsOf(int column) {
    // A negative column or one with no value clears the panel.
    const verdimet::TAnyValue* value = column >= 0 ? model_->valueAt(column) : nullptr;
    // The same value already shown is not set again; null always resets the title, so the prompt
    // appears.
    if (value == detailsModel_->value() && value) return;
    detailsModel_->setValue(value);
    detailsTitle_->setText(value ? detailsModel_->title()
                                 : QString("Choose a value to list its readings and results"));
}

bool TVerdimetForm10a::eventFilter(QObject* watched, QEvent* event) {
    if (watched == details_ &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // The panel's own copy key, before any window's shortcut.
        if (event->type() == QEvent::KeyPress) copySelection();
        // The ShortcutOverride is accepted so no window shortcut takes the key; copying happens
        // only on the KeyPress, once.
        event->accept();
        return true;
    }
    return TDataForm::eventFilter(watched, event);
}

QString TVerdimetForm10a::selectionText() const {
    // The panel's rows are copied only while it has the focus and a selection; otherwise the
    // grid's values are copied.
    if (details_->hasFocus() && details_->selectionModel()->hasSelection()) {
        QList<int> rows;
        for (const QModelIndex& index : details_->selectionModel()->selectedIndexes())
            rows << index.row();
        return detailsModel_->tabSeparated(rows);
    }
    std::vector<int> columns;
    // Model columns become the walk's 1-based value numbers that valueTable expects.
    for (int column : grid_->selectedValueColumns())
        columns.push_back(column + 1);
    if (columns.empty()) return QString();
    return QString::fromStdString(verdimet::valueTable(walking_, columns).tabSeparated());
}

void TVerdimetForm10a::copySelection() {
    const QString text = selectionText();
    // Empty text leaves the clipboard as it was.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TVerdimetForm10a::placeGraph(TMeasureValue& value, const TGraphPlan& plan) {
    // Pages are appended in walk order, so plan.page indexes graphPages_: the first plan with
    // newPage makes page 0, and later plans for page 0 only add curves.
    if (plan.newPage) {
        auto* page = new GraphPage(state_);
        const TGraphPage& planned = walking_.graphPages()[size_t(plan.page)];
        page->setObjectName(fromLatin1Bytes(planned.caption));
        pages_->addPageLater(page, fromLatin1Bytes(planned.caption));
        // A page's way back always leads to the first tab, the Data page.
        connect(page, &GraphPage::backToData, this, [this] { pages_->setCurrentIndex(0); });
        graphPages_.push_back(page);
    }
    graphPages_[size_t(plan.page)]->addCurve(
        value, std::make_unique<GraphSeries>(plan.color, plan.legend), plan.logarithmic);
}

void TVerdimetForm10a::showGraphOf(int column) {
    auto* value = dynamic_cast<TMeasureValue*>(model_->valueAt(column));
    // Only a measured value that has a graph page opens one; any other column does nothing.
    if (!value || !value->page) return;
    pages_->insertWaitingPages();  // its tab may not have come yet
    pages_->setCurrentWidget(static_cast<GraphPage*>(value->page));
}

QTabWidget* TVerdimetForm10a::pages() const {
    pages_->insertWaitingPages();
    return pages_;
}

void TVerdimetForm10a::storeNotes() {
    // Newlines go back to CRLF and the text to Latin-1 bytes, as the record holds them.
    walking_.record().notes = toLatin1Bytes(notes_->toPlainText().replace('\n', "\r\n"));
    // The notes are stored with the record: closing it should offer to save them.
    walking_.record().setModified(true);
    emit modifiedChanged();
}

void TVerdimetForm10a::descriptionEdited(int column, const QString& text) {
    auto* value = dynamic_cast<TMeasureValue*>(model_->valueAt(column));
    // Keeps the curve's name on its graph page in step with the new description.
    if (value && value->page)
        static_cast<GraphPage*>(value->page)->renameCurve(*value, toLatin1Bytes(text));
    // Emitted after every accepted description edit, with or without a graph.
    emit modifiedChanged();
}

bool TVerdimetForm10a::isModified() const {
    return walking_.record().modified();
}

void TVerdimetForm10a::saveToFile(const QString& path) {
    ko::saveTo(walking_.record(), localPath(path));
    // Cleared only once saveTo has returned.
    walking_.record().setModified(false);
}

void TVerdimetForm10a::exportData() {
    TfmExport10 dialog(ko::settingsStore(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The offered flags depend on whether the walk shows GPS.
    writeExport(dialog.fileName(), dialog.flags(walking_.gpsVisible()));
}

void TVerdimetForm10a::writeExport(const QString& path, uint8_t flags) const {
    // Also passes the current grid column, 0 when there is no current cell.
    writeExportFile(localPath(path), localPath(caption()), walking_.values(), flags,
                    currentGridColumn());
}

int TVerdimetForm10a::currentGridColumn() const {
    const QModelIndex current = grid_->currentIndex();
    // Model column c is grid column c + 1.
    return current.isValid() ? current.column() + 1 : 0;
}

TRecordWalk::TAddResult TVerdimetForm10a::addData(TVmData* record) {
    const TRecordWalk::TAddResult result = walking_.addData(record);
    // The added record may bring new graph pages; this shows them.
    pages_->showAddedPages();
    // Said once the caller has returned: a download hands its record over from inside a request
    // of the worker, and a message box's own loop would run further requests inside that one.
    if (result == TRecordWalk::TAddResult::takenWithError)
        QTimer::singleShot(0, this,
                           [this] { MessageBox::error(this, TRecordWalk::kDataWrongMessage); });
    return result;
}

TVmData* TVerdimetForm10a::getRecord() const {
    return &walking_.record();
}

TGpsAttachResult TVerdimetForm10a::attachGpsFile(const std::string& path,
                                                 const TGpsAttachOptions& options) {
    TGpsAttachResult result = verdimet::attachGpsFile(walking_, path, options);
    // The GPS row is repainted only when some value got a position.
    if (result.positioned) model_->gpsChanged();
    return result;
}

TTableExport TVerdimetForm10a::exportTable(const verdimet::TTableRequest& request) {
    // The walk does the export; the view only hands it over.
    return verdimet::exportTable(walking_, request);
}

bool TVerdimetForm10a::hasTransients() const {
    return verdimet::hasTransients(walking_.values());
}
