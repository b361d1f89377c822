// The controls show the instrument's texts as they are: "&" neither vanishes nor makes a
// keyboard shortcut, and text that looks like markup is not rendered as markup.
#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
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

    // A typed value beyond the range is sent as the range's end; the box shows what was sent
    // and its tool tip why. A value within the range takes the note away.
    void aValueBeyondTheRangeSaysWhatWasSentAndWhy_data() {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("note");
        QTest::newRow("within") << 0 << "40" << 40 << "";
        QTest::newRow("above") << 0 << "250" << 100
                               << "250 is more than the largest value, 100: 100 was sent.";
        QTest::newRow("below") << 5 << "2" << 5
                               << "2 is less than the smallest value, 5: 5 was sent.";
        QTest::newRow("more digits than a number holds")
            << 0 << "99999999999999999999" << 100
            << "99999999999999999999 is more than the largest value, 100: 100 was sent.";
    }
    void aValueBeyondTheRangeSaysWhatWasSentAndWhy() {
        QFETCH(int, minimum);
        QFETCH(QString, typed);
        QFETCH(int, sent);
        QFETCH(QString, note);
        TExtraLE box(verdimet::SValue{40, "AL", "Light", "%", minimum, 100});
        QList<int> values;
        connect(&box, &TExtraLE::changed,
                [&](const verdimet::TControlCode&, int v) { values << v; });
        box.show();
        QLineEdit* edit = box.edit();
        edit->setText("250");  // a note from before is taken away by a value within the range
        emit edit->editingFinished();
        edit->setText(typed);
        emit edit->editingFinished();
        QCOMPARE(values.last(), sent);
        QCOMPARE(edit->text(), QString::number(sent));
        QCOMPARE(edit->toolTip(), note);
        QCOMPARE(edit->accessibleDescription(), note);
    }

    // The slider's position runs against the value: screen readers get the value shown.
    void theUpsideDownSliderDescribesTheValueShown() {
        TExtraLE box(verdimet::SValue{40, "AL", "Light", "%", 0, 100});
        QSlider* slider = box.slider();
        QVERIFY(slider);
        QCOMPARE(slider->accessibleDescription(), QString("40 (0 - 100 [%])"));
        slider->triggerAction(QSlider::SliderToMinimum);  // the top: the largest value
        QCOMPARE(box.edit()->text(), QString("100"));
        QCOMPARE(slider->accessibleDescription(), QString("100 (0 - 100 [%])"));
    }
};

VERDIMET_REGISTER_TEST(OnlineControlsTest)
#include "online_controls_test.moc"
