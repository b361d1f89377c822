#include "online/online_controls.h"

#include <QAccessible>
#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTextDocument>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "device/online_layout.h"
#include "foundation/text.h"

QString instrumentText(const std::string& text) {
    return QString::fromStdString(ko::windowsLatin1ToUtf8(text));
}

namespace {

// An instrument text as the caption of a button or group box, where "&" would otherwise mark
// a keyboard shortcut and vanish: "Light & dark" stays as it is, and no key starts anything.
QString captionText(const QString& text) {
    return QString(text).replace('&', "&&");
}

// A hint shows rich text when its text looks like markup; an instrument text never is.
QString hintText(const QString& text) {
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace

// --- TRadioGroupOnline

TRadioGroupOnline::TRadioGroupOnline(const std::string& caption,
                                     const std::vector<std::string>& labels, int selected,
                                     const verdimet::TControlCode& code, QWidget* parent)
    : QGroupBox(parent), code_(code), buttons_(new QButtonGroup(this)) {
    setObjectName("rg" + QString::fromLatin1(code.data(), int(code.size())));
    setAccessibleName(instrumentText(caption));
    setTitle(captionText(accessibleName()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(0);
    for (size_t i = 0; i < labels.size(); ++i) {
        auto* button = new QRadioButton(captionText(instrumentText(labels[i])));
        button->setAccessibleName(instrumentText(labels[i]));
        buttons_->addButton(button, int(i));
        layout->addWidget(button);
        if (int(i) == selected) button->setChecked(true);
    }
    // Only a click reports; checking a button from here does not.
    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) { emit clicked(code_, id); });
}

TRadioGroupOnline* TRadioGroupOnline::forSwitch(const verdimet::SSwitch& item, QWidget* parent) {
    auto* group = new TRadioGroupOnline(item.caption, {item.label0, item.label1}, item.state,
                                        item.code, parent);
    group->resize(group->textWidth() + 20, std::max(55, group->sizeHint().height()));
    return group;
}

TRadioGroupOnline* TRadioGroupOnline::forChoice(const verdimet::SChoice& item, QWidget* parent) {
    auto* group =
        new TRadioGroupOnline(item.caption, item.labels, item.selected, item.code, parent);
    group->setToolTip(hintText(group->accessibleName()));
    group->resize(std::max(group->textWidth() + 20, group->sizeHint().width()),
                  group->sizeHint().height());
    return group;
}

int TRadioGroupOnline::selected() const {
    return buttons_->checkedId();
}

int TRadioGroupOnline::textWidth() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(accessibleName());
    // A label stands beside its round button.
    const int indicator = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                          style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    for (QAbstractButton* button : buttons_->buttons())
        width = std::max(width, indicator + metrics.horizontalAdvance(button->accessibleName()));
    return width;
}

// --- SpinArrows

SpinArrows::SpinArrows(int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), position_(position) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    up_ = new QToolButton;
    up_->setObjectName("btUp");
    up_->setArrowType(Qt::UpArrow);
    up_->setAccessibleName("Up");
    down_ = new QToolButton;
    down_->setObjectName("btDown");
    down_->setArrowType(Qt::DownArrow);
    down_->setAccessibleName("Down");
    for (QToolButton* button : {up_, down_}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setAutoRepeat(true);
        layout->addWidget(button);
    }
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void SpinArrows::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void SpinArrows::step(int direction) {
    setPosition(position_ + direction);
    emit stepped(position_);
}

// --- TExtraLE

TExtraLE::TExtraLE(const verdimet::SValue& item, QWidget* parent)
    : QGroupBox(parent), item_(item), value_(item.value) {
    setObjectName("gb" + QString::fromLatin1(item.code.data(), int(item.code.size())));
    setAccessibleName(instrumentText(item.caption));
    setTitle(captionText(accessibleName()));
    setToolTip(hintText(accessibleName()));
    resize(90, 145);

    range_ = new QLabel(instrumentText(verdimet::valueRangeText(item)), this);
    range_->setObjectName("lbRange");
    range_->setTextFormat(Qt::PlainText);
    // A range with its unit may need more than the 100 the label starts with; the box widens
    // with it so that the unit stays readable.
    const int rangeWidth = std::max(100, range_->sizeHint().width());
    range_->setGeometry(16, 94, rangeWidth, 16);
    if (16 + rangeWidth + 4 > width()) resize(16 + rangeWidth + 4, height());
    edit_ = new QLineEdit(this);
    edit_->setObjectName("edValue");
    edit_->setAccessibleName(accessibleName());
    edit_->setGeometry(16, 112, 60, 24);
    edit_->installEventFilter(this);

    if (verdimet::valueControlKind(item) == verdimet::TValueControl::spin) {
        spin_ = new SpinArrows(item.minimum, item.maximum, item.value, this);
        spin_->setObjectName("udValue");
        spin_->setGeometry(16, 32, 25, 50);
        connect(spin_, &SpinArrows::stepped, this, [this](int value) {
            showValue(value);
            setClampNote({});
            emit changed(item_.code, value);
        });
    } else {
        slider_ = new QSlider(Qt::Vertical, this);
        slider_->setObjectName("tbValue");
        slider_->setAccessibleName(accessibleName());
        slider_->setGeometry(16, 16, 25, 76);
        // Position minimum at the top: the position runs against the value, so the largest
        // value is at the top.
        slider_->setInvertedAppearance(true);
        slider_->setInvertedControls(true);
        slider_->setRange(item.minimum, item.maximum);
        slider_->setTickPosition(QSlider::TicksRight);
        slider_->setTickInterval(std::max(1, verdimet::sliderTickInterval(item)));
        connect(slider_, &QSlider::valueChanged, this, &TExtraLE::sliderMoved);
    }
    showValue(item.value);

    connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
        QString digits;
        for (QChar c : text)
            if (c >= '0' && c <= '9') digits += c;
        if (digits != text) edit_->setText(digits);
    });
    connect(edit_, &QLineEdit::editingFinished, this, &TExtraLE::editDone);
}

void TExtraLE::showValue(int value) {
    value_ = value;
    programmatic_ = true;
    edit_->setText(QString::number(value));
    if (slider_) slider_->setValue(verdimet::sliderPosition(item_, value));
    if (spin_) spin_->setPosition(value);
    programmatic_ = false;
    describeSlider();
}

void TExtraLE::sliderMoved(int position) {
    if (programmatic_) return;
    const int value = verdimet::sliderPosition(item_, position);
    programmatic_ = true;
    edit_->setText(QString::number(value));
    programmatic_ = false;
    value_ = value;
    describeSlider();
    setClampNote({});
    emit changed(item_.code, value);
}

void TExtraLE::describeSlider() {
    if (!slider_) return;
    // The slider's own position runs against the value: a screen reader gets the value shown
    // in the edit box, with the range, instead.
    slider_->setAccessibleDescription(
        QString("%1 (%2)").arg(value_).arg(instrumentText(verdimet::valueRangeText(item_))));
    QAccessibleEvent changed(slider_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void TExtraLE::setClampNote(const QString& note) {
    if (edit_->toolTip() == note) return;
    edit_->setToolTip(note);
    edit_->setAccessibleDescription(note);
    if (note.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), note, edit_);
}

void TExtraLE::editDone() {
    const QString text = edit_->text();
    if (text.isEmpty()) {
        showValue(value_);
        return;
    }
    // Digits only, but perhaps more than a number holds: anything past the range is the range's
    // end, which the instrument can take.
    bool ok = false;
    qlonglong typed = text.toLongLong(&ok);
    if (!ok) typed = item_.maximum;
    const int value = int(std::clamp<qlonglong>(typed, item_.minimum, item_.maximum));
    showValue(value);
    // The box now shows what was sent; the note says why it is not what was typed.
    const bool above = !ok || typed > value;  // digits past what a number holds are above
    if (above || typed < value)
        setClampNote(QString("%1 is %2 the %3 value, %4: %4 was sent.")
                         .arg(text, above ? "more than" : "less than",
                              above ? "largest" : "smallest", QString::number(value)));
    else
        setClampNote({});
    emit changed(item_.code, value);
}

bool TExtraLE::eventFilter(QObject* watched, QEvent* event) {
    // Enter released in the edit box selects its text; editingFinished sends it.
    if (watched == edit_ && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) edit_->selectAll();
    }
    return QGroupBox::eventFilter(watched, event);
}

// --- TButtonOnline

TButtonOnline::TButtonOnline(const verdimet::SProtocol& protocol, QWidget* parent)
    : QPushButton(parent), id_(protocol.id) {
    setObjectName("btProtocol" + QString::number(protocol.id));
    setAccessibleName(instrumentText(protocol.name));
    setText(captionText(accessibleName()));
    const int width = std::max(75, fontMetrics().horizontalAdvance(accessibleName()) + 20);
    resize(width, std::max(25, sizeHint().height()));
    connect(this, &QPushButton::clicked, this, [this] { emit start(id_); });
}
