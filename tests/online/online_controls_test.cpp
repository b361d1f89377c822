// The controls show the instrument's texts as they are: "&" neither vanishes nor makes a
// keyboard shortcut, and text that looks like markup is not rendered as markup.
#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>

#include "gui_support/widget_test_support.h"
#include "online/online_controls.h"

namespace {

// Texts as the instrument sends them (Windows Latin-1) and as the user must read them.
const std::string kCaption = "Light & <b>dark</b>";
const std::string kLabel = "On & <i>up</i>";
const std::string kUnit = "\xB5mol & <img src=x>";
const QString kUnitShown = QString::fromUtf8("\u00B5mol & <img src=x>");

// The text a caption of a button or group box shows, and whether it makes a shortcut.
QString shownCaption(const QString& text) {
    return QString(text).replace("&&", "&");
}

// The text a hint shows: rendered as markup when it looks like markup, as a tooltip does.
QString shownHint(const QString& hint) {
    if (!Qt::mightBeRichText(hint)) return hint;
    QTextDocument document;
    document.setHtml(hint);
    return document.toPlainText();
}

}  // namespace

class OnlineControlsTest : public QObject {
    Q_OBJECT
  private slots:
    void instrumentTextsAreShownAsTheyAreWithoutShortcutsOrMarkup() {
        const QString caption = QString::fromStdString(kCaption);
        const QString label = QString::fromStdString(kLabel);
        verdimet::SChoice choice{0, "LS", kCaption, {kLabel, "Other"}};
        verdimet::SSwitch item{1, "SN", kCaption, kLabel, "Off"};
        verdimet::SValue value{40, "AL", kCaption, kUnit, 0, 100};
        QWidget parent;
        auto* choiceGroup = TRadioGroupOnline::forChoice(choice, &parent);
        auto* switchGroup = TRadioGroupOnline::forSwitch(item, &parent);
        auto* valueBox = new TExtraLE(value, &parent);
        auto* button = new TButtonOnline({3, kCaption}, &parent);

        struct Caption {
            const char* what;
            QString text;
            QString expected;
        };
        std::vector<Caption> captions = {
            {"choice title", choiceGroup->title(), caption},
            {"switch title", switchGroup->title(), caption},
            {"value title", valueBox->title(), caption},
            {"protocol button", button->text(), caption},
        };
        for (QGroupBox* group : {(QGroupBox*)choiceGroup, (QGroupBox*)switchGroup})
            captions.push_back({"radio label", group->findChildren<QRadioButton*>()[0]->text(),
                                group == choiceGroup ? label : QString("Off")});
        captions.push_back({"switch's alternative 1",
                            switchGroup->findChildren<QRadioButton*>()[1]->text(), label});
        for (const Caption& c : captions) {
            qInfo() << c.what;
            QCOMPARE(shownCaption(c.text), c.expected);
            QVERIFY(QKeySequence::mnemonic(c.text).isEmpty());
        }

        QCOMPARE(shownHint(choiceGroup->toolTip()), caption);
        QCOMPARE(shownHint(valueBox->toolTip()), caption);
        QLabel* range = valueBox->rangeLabel();
        QCOMPARE(range->text(), "0 - 100 [" + kUnitShown + "]");
        QVERIFY(range->textFormat() == Qt::PlainText || !Qt::mightBeRichText(range->text()));
        // Screen readers get the texts as they are.
        QCOMPARE(button->accessibleName(), caption);
        QCOMPARE(valueBox->edit()->accessibleName(), caption);
    }
};

VERDIMET_REGISTER_TEST(OnlineControlsTest)
#include "online_controls_test.moc"
