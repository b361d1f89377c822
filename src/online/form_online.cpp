/*
 * Runs the "Online" tool window that sits docked beside the main window. updateControls reads the
 * instrument's lists of controls and protocols through one OnlineListReader. buildControls then
 * fills up to four tabs, which are made on first use. Each user change becomes a frame posted
 * through sender_ under a key. updating_ blocks sending and re-placing while the window is being
 * built. pendingEnable_ keeps an enable request that arrives while a read runs. The window takes
 * the size of its largest tab and docks by dock_, and the user's moves choose dock_ anew.
 */
#include "online/form_online.h"

#include <QLabel>
#include <QMoveEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "online/clock_group.h"
#include "online/list_reader.h"
#include "online/online_controls.h"
#include "online/online_tabs.h"

namespace {

ko::TRect rectOf(const QRect& r) {
    // Right and bottom lie one past the last pixel: left 10 and width 100 give 10 and 110.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// What the user reads when a list did not come whole, or "" when it did.
QString listEndLine(const char* list, verdimet::TListEnd end, size_t items) {
    // The empty text is dropped by showListEnds.
    if (end == verdimet::TListEnd::complete) return {};
    return QString("The list of %1 broke off: %2.")
        .arg(list, QString::fromStdString(verdimet::listEndText(end, items)));
}

}  // namespace

TFormOnLine::TFormOnLine(QWidget* mainWindow, verdimet::TSerial* port)
    : QWidget(mainWindow,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      main_(mainWindow),
      port_(port),
      sender_(port) {
    setObjectName("FormOnLine");
    setWindowTitle("Online");
    // Closing deletes the form, so the destructor stops any read still running.
    setAttribute(Qt::WA_DeleteOnClose);
    // Escape closes it as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    listEnd_ = new QLabel;
    listEnd_->setObjectName("lbListEnd");
    listEnd_->setWordWrap(true);
    listEnd_->setContentsMargins(6, 4, 6, 4);
    listEnd_->hide();
    layout->addWidget(listEnd_);
    pages_ = new QTabWidget;
    pages_->setObjectName("PageControl");
    pages_->setAccessibleName("Online");
    pages_->setTabPosition(QTabWidget::South);
    layout->addWidget(pages_);
    // Changing tabs while the window is being built changes neither its size nor its place.
    connect(pages_, &QTabWidget::currentChanged, this, [this] {
        if (updating_) return;
        fitToTabs();
        place();
    });
    resize(220, 145);
    place();
}

TFormOnLine::~TFormOnLine() {
    // The reader first: it stops and waits for its worker before the port may go. The
    // sender's worker follows with the member.
    delete reader_;
}

bool TFormOnLine::reading() const {
    return reader_ != nullptr;
}

void TFormOnLine::updateControls() {
    // Only one read runs at a time. updating_ stays set until buildControls ends, so no frame goes
    // out meanwhile.
    if (reader_) return;
    updating_ = true;
    reader_ = new OnlineListReader(port_, this);
    connect(reader_, &OnlineListReader::listsRead, this,
            [this](const verdimet::TOnlineLists& lists) {
                // deleteLater, not delete, because the reader is still emitting this signal.
                // reader_ is cleared before buildControls, so a pending enable is applied there
                // and not stored again.
                reader_->deleteLater();
                reader_ = nullptr;
                buildControls(lists);
            });
    reader_->start();
}

template <class Tab>
Tab* TFormOnLine::tab(Tab*& field) {
    // A tab is made on first request, so the tabs' order is the order of their first requests.
    if (!field) {
        field = new Tab;
        pages_->addTab(field, field->caption());
    }
    return field;
}

TSwitchTab* TFormOnLine::switchTab() {
    return tab(switches_);
}

TValueTab* TFormOnLine::valueTab() {
    return tab(values_);
}

TTimeTab* TFormOnLine::timeTab() {
    return tab(clock_);
}

TProtocolTab* TFormOnLine::protocolTab() {
    const bool fresh = !protocols_;
    tab(protocols_);
    // Only a newly made protocol tab becomes the current one.
    if (fresh) pages_->setCurrentWidget(protocols_);
    return protocols_;
}

void TFormOnLine::send(const std::string& key, std::string frame) {
    // Controls that emit while their values are being set send nothing.
    if (updating_) return;
    // A command that cannot be sent says so in the log; the window goes on.
    sender_.post(key, std::move(frame));
}

void TFormOnLine::addControl(const verdimet::TControlItem& item) {
    auto setControl = [this](const verdimet::TControlCode& code, int value) {
        // The key is "DS" followed by the control's code; the clock below uses "DSTM".
        send("DS" + code, verdimet::setControlFrame(code, value));
    };
    // Switches go to the switch tab, values and choices to the value tab, and the clock to the
    // time tab.
    if (const auto* item1 = std::get_if<verdimet::SSwitch>(&item)) {
        auto* group = TRadioGroupOnline::forSwitch(*item1, nullptr);
        connect(group, &TRadioGroupOnline::clicked, this, setControl);
        switchTab()->add(group);
    } else if (const auto* value = std::get_if<verdimet::SValue>(&item)) {
        auto* box = new TExtraLE(*value);
        connect(box, &TExtraLE::changed, this, setControl);
        valueTab()->add(box);
    } else if (const auto* clock = std::get_if<verdimet::SClock>(&item)) {
        auto* group = new TClockGroup(*clock);
        connect(group, &TClockGroup::clockSet, this, [this](const verdimet::TTimeFields& time) {
            send("DSTM", verdimet::clockFrame(time));
        });
        timeTab()->add(group);
    } else if (const auto* choice = std::get_if<verdimet::SChoice>(&item)) {
        auto* group = TRadioGroupOnline::forChoice(*choice, nullptr);
        connect(group, &TRadioGroupOnline::clicked, this, setControl);
        valueTab()->add(group);
    }
}

void TFormOnLine::buildControls(const verdimet::TOnlineLists& lists) {
    updating_ = true;
    for (const verdimet::TControlItem& item : lists.controls.items)
        addControl(item);
    for (const verdimet::SProtocol& protocol : lists.protocols.items) {
        auto* button = new TButtonOnline(protocol);
        // Each start is a command of its own: never replaced.
        connect(button, &TButtonOnline::start, this,
                [this](uint8_t id) { send("", verdimet::startProtocolFrame(id)); });
        protocolTab()->add(button);
    }
    for (TBaseTab* tab :
         {(TBaseTab*)switches_, (TBaseTab*)values_, (TBaseTab*)clock_, (TBaseTab*)protocols_})
        if (tab) tab->arrange();
    showListEnds(lists);
    updating_ = false;
    // With placed_ cleared, moveEvent leaves dock_ alone while this first placement runs.
    placed_ = false;
    fitToTabs();
    place();
    placed_ = true;
    show();
    pages_->setFocus();
    // -1 means no request, 0 disable and 1 enable.
    if (pendingEnable_ >= 0) enableControls(pendingEnable_ == 1);
    pendingEnable_ = -1;
    emit controlsRead();
}

void TFormOnLine::showListEnds(const verdimet::TOnlineLists& lists) {
    QStringList lines;
    // Without a port, this one line is shown and the list ends are not reported.
    if (lists.controls.end == verdimet::TListEnd::noPort) {
        lines << "The instrument's port is not open: choose Device ID, then Online Control again.";
    } else {
        for (const QString& line :
             {listEndLine("controls", lists.controls.end, lists.controls.items.size()),
              listEndLine("protocols", lists.protocols.end, lists.protocols.items.size())})
            if (!line.isEmpty()) lines << line;
        // The advice line follows only when some list broke off.
        if (!lines.isEmpty())
            lines << "What came is shown; close this window and choose Online Control again to "
                     "read the lists anew.";
    }
    listEnd_->setText(lines.join('\n'));
    listEnd_->setAccessibleName(listEnd_->text());
    listEnd_->setVisible(!lines.isEmpty());
}

void TFormOnLine::enableControls(bool enabled) {
    if (reader_) {
        // Only the last request while reading is kept.
        pendingEnable_ = enabled ? 1 : 0;
        return;
    }
    const int tabs = pages_->count();
    const bool wasUpdating = updating_;
    updating_ = true;
    // The getters make any missing tab, so all four exist afterwards and the tab count may grow.
    for (TBaseTab* tab : {(TBaseTab*)switchTab(), (TBaseTab*)valueTab(), (TBaseTab*)timeTab(),
                          (TBaseTab*)protocolTab()}) {
        tab->arrange();
        tab->enable(enabled);
    }
    // The earlier state comes back, so a caller in the middle of building stays so.
    updating_ = wasUpdating;
    // Refitted only when tabs were added, and never while building.
    if (pages_->count() != tabs && !updating_) {
        fitToTabs();
        place();
    }
}

void TFormOnLine::fitToTabs() {
    // The largest tab's box in each direction: the window keeps its size from tab to tab.
    verdimet::TSize box{0, 0};
    for (int i = 0; i < pages_->count(); ++i)
        if (auto* tab = qobject_cast<TBaseTab*>(pages_->widget(i))) {
            box.width = std::max(box.width, tab->box().width);
            box.height = std::max(box.height, tab->box().height);
        }
    // With no tab, the box is what scrollBoxLimits gives for an empty one.
    if (pages_->count() == 0) box = verdimet::scrollBoxLimits({0, 0});
    const verdimet::TSize client = verdimet::windowClientSize(box);
    // The tab bar of this style may need more than the room left for it, in height and, with
    // all four tabs in a narrow window, in width: every tab's caption stays in sight.
    const QSize bar = pages_->tabBar()->sizeHint();
    // Example: a client width of 200 and a bar of 230 give 234.
    const int width = std::max(client.width, bar.width() + 4);
    // The room the client keeps above the box is widened to fit the bar. Example: box 100, client
    // 130, bar 28 give 100 + max(30, 32) = 132.
    int height = box.height + std::max(client.height - box.height, bar.height() + 4);
    // The text also counts because isVisible is false while the window itself is still hidden.
    if (listEnd_->isVisible() || !listEnd_->text().isEmpty())
        height += listEnd_->heightForWidth(width);
    resize(width, height);
}

void TFormOnLine::place() {
    if (!main_) return;
    // placing_ marks this move as the window's own, so moveEvent keeps dock_.
    placing_ = true;
    const QRect frame = frameGeometry();
    const ko::TPoint at = verdimet::dockedPosition(rectOf(main_->frameGeometry()),
                                                   {frame.width(), frame.height()}, dock_);
    move(at.x, at.y);
    placing_ = false;
}

void TFormOnLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The window stays docked as its size changes, except while building.
    if (!updating_) place();
}

void TFormOnLine::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Only the user's moves of a placed, active window count.
    if (!placed_ || placing_ || !main_ || !isActiveWindow()) return;
    // The dock side comes from comparing the window's vertical centre with the main window's. A
    // change snaps the window to the new side.
    const verdimet::TDockPosition next = verdimet::dockAfterMove(
        dock_, frameGeometry().center().y(), main_->geometry().center().y());
    if (next == dock_) return;
    dock_ = next;
    place();
}
