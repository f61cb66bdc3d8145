/*
 * Opens the program's windows with a chosen language file and measures, in pixels, whether the
 * captions they show fit. SetUp puts the file in place before the test body makes a window; the
 * body then shows one form or page at a time and hands it to expectNoClippedCaption. That lets
 * pending events run, gathers faults as text from clippedCaptions, reports them together and saves
 * a screenshot. The measuring rests on neededWidth, textPlace and gapBetween, which compare
 * widgets in the coordinates of their common parent. Captions on hidden pages are skipped, so a
 * page has to be made current before it is measured.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>

#include "app/U_login.h"
#include "app/language_table.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"
#include "view/form_window.h"

namespace {

// English values for the keys that are not plain English words; every other key is its own
// value, as a translator starting from the key list would write it.
const QMap<QByteArray, QByteArray> kEnglish = {
    {"sip-username", "SIP user name"},
    {"sip-password", "SIP password"},
    {"sip-primary-server", "Primary SIP server"},
    {"sip-secondary-server", "Secondary SIP server"},
    {"primary-call-agent", "Primary call agent"},
    {"secondary-call-agent", "Secondary call agent"},
    {"H323_ID", "H.323 ID"},
    {"VANT software version", "Gateway software version"},
    {"Zorv setup software version", "Setup software version"},
    {"Save was complete", "Save was complete."},
    {"Please restart, if you want to apply to a modification", "Restart the gateway to apply it."},
};

// Goes through languageKeys() and falls back to the key itself where kEnglish has no entry, so a
// newly added key still gets a line: H323_ID gives "H323_ID = H.323 ID", while a key such as LAN
// gives "LAN = LAN".
QByteArray englishLanguageFile() {
    QByteArray file;
    for (const LanguageKey& key : languageKeys()) {
        const QByteArray name(key.key);
        file += name + " = " + kEnglish.value(name, name) + "\r\n";
    }
    return file;
}

// An ampersand in a button's text marks the shortcut letter and takes no room of its own, so it is
// dropped before measuring. The parameter is a copy, so the widget's text stays as it is.
QString shownText(QString text) {
    return text.remove(QLatin1Char('&'));
}

QString describe(const QWidget* w) {
    // Widgets without a caption, such as a line edit named as the neighbour of a label, come out
    // as their object name and an empty pair of quotes.
    return w->objectName() + QStringLiteral(" \"") +
           (qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text()
            : qobject_cast<const QAbstractButton*>(w)
                ? qobject_cast<const QAbstractButton*>(w)->text()
            : qobject_cast<const QGroupBox*>(w) ? qobject_cast<const QGroupBox*>(w)->title()
                                                : QString()) +
           QStringLiteral("\"");
}

// The room a caption needs inside its widget.
int neededWidth(const QWidget* w) {
    const QFontMetrics metrics(w->font());
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        // The text is measured as a single line, so a label that wraps would be judged by the
        // length of its whole text.
        return metrics.horizontalAdvance(label->text()) + 2 * label->margin() +
               2 * label->frameWidth();
    }
    if (auto* button = qobject_cast<const QPushButton*>(w)) {
        const int margin = w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w);
        return metrics.horizontalAdvance(shownText(button->text())) + margin;
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // The size hint includes the indicator and the space beside it, which the text's width
        // alone would leave out.
        return w->sizeHint().width();
    }
    if (auto* group = qobject_cast<const QGroupBox*>(w)) {
        return group->title().isEmpty() ? 0 : metrics.horizontalAdvance(group->title()) + 8;
    }
    // Zero means that such a widget can't be reported as cut, because no width is below it.
    return 0;
}

bool isCaption(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QGroupBox*>(w);
}

bool isField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

// Where a label's text is drawn: as wide as the text, from the left or about the middle.
QRect textPlace(const QLabel* label) {
    // A label's geometry is often wider than its text, and measuring from its edge would find
    // neighbours touching that only meet empty space.
    QRect place = label->geometry();
    const int width = qMin(neededWidth(label), place.width());
    if (label->alignment() & Qt::AlignHCenter) {
        // Moving the left edge keeps the right one, so the width is set afterwards. A label at x
        // 10, 100 wide, with text needing 40, has its centre at 59; the text then starts at 39 and
        // ends at 78.
        place.setLeft(place.center().x() - width / 2);
    }
    place.setWidth(width);
    return place;
}

bool sameRow(const QRect& a, const QRect& b) {
    // Both edges count as part of a rectangle, so sharing a single pixel row is enough: 10 to 29
    // and 29 to 48 are on one row, 10 to 29 and 30 to 49 are not.
    return a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The room between two things side by side on a row: what one leaves before the other
// starts; negative when they overlap.
int gapBetween(const QRect& left, const QRect& right) {
    // QRect::right() is the last pixel inside, hence the 1 taken off. A text 40 wide at x 0 ends
    // at 39; a field at 44 leaves 4 pixels, which just meets kLeastGap.
    return right.left() - left.right() - 1;
}

// The least room between a caption and the field or text after it, and between buttons.
constexpr int kLeastGap = 4;
constexpr int kLeastButtonGap = 2;

// Every caption shown in a window that is cut, runs out of its container, covers or touches
// a field or a text beside it; every pair of buttons that touch.
QStringList clippedCaptions(QWidget& window) {
    QStringList faults;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // isVisibleTo answers for the widget as if the window were shown, and is false for
        // anything on a tab page that is not current.
        if (!w->isVisibleTo(&window) || !isCaption(w) || !w->parentWidget() ||
            qobject_cast<QLineEdit*>(w->parentWidget())) {
            continue;
        }
        // Pictures drawn as labels and the combo box's own parts carry no caption.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text().isEmpty()) {
            continue;
        }
        if (neededWidth(w) > w->width()) {
            faults << QStringLiteral("%1 cut: needs %2, has %3")
                          .arg(describe(w))
                          .arg(neededWidth(w))
                          .arg(w->width());
        }
        const QWidget* parent = w->parentWidget();
        // The right edge is pulled in by one pixel, which allows a caption to reach one pixel past
        // its parent. In a parent 200 wide the last pixel is 199: a caption ending at 200 passes,
        // one ending at 201 is a fault.
        if (!parent->rect().contains(w->geometry().adjusted(0, 0, -1, 0).topRight()) &&
            !qobject_cast<const QTabWidget*>(parent)) {
            faults << QStringLiteral("%1 runs out of %2").arg(describe(w), parent->objectName());
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QRect text = textPlace(label);
            // Direct children of the same parent share its coordinates, so their geometries can be
            // compared without mapping.
            for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (sibling == w || !sibling->isVisibleTo(&window)) {
                    continue;
                }
                const QRect other = sibling->geometry();
                auto* next = qobject_cast<QLabel*>(sibling);
                // Covering is judged by the label's whole rectangle, not just its text, and is
                // tested first so that the same pair is not also reported as touching.
                if (isField(sibling) && other.intersects(w->geometry())) {
                    faults
                        << QStringLiteral("%1 covers %2").arg(describe(w), sibling->objectName());
                } else if ((isField(sibling) || (next && !next->text().isEmpty())) &&
                           sameRow(text, other) && other.left() >= text.left()) {
                    // A neighbouring label is measured from where its text starts, a field from
                    // its frame.
                    const QRect after = next ? textPlace(next) : other;
                    if (gapBetween(text, after) < kLeastGap) {
                        faults << QStringLiteral("%1 touches %2: %3 px apart")
                                      .arg(describe(w), describe(sibling))
                                      .arg(gapBetween(text, after));
                    }
                }
            }
        }
        if (qobject_cast<QPushButton*>(w)) {
            for (auto* sibling : parent->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
                const QRect a = w->geometry(), b = sibling->geometry();
                // Taking only neighbours that start at or after this button means a pair is found
                // from its left member and not a second time from the right one.
                if (sibling != w && sibling->isVisibleTo(&window) && sameRow(a, b) &&
                    b.left() >= a.left() && gapBetween(a, b) < kLeastButtonGap) {
                    faults << QStringLiteral("%1 touches %2").arg(describe(w), describe(sibling));
                }
            }
        }
    }
    return faults;
}

// The language files the windows are tried with: the default Korean one, one a translator
// wrote from the key list, and the English one that ships.
enum class LanguageFile { Korean, KeyList, Shipped };

// Every window with a language file, each page of the main window shown in turn.
class CaptionFitTest : public WindowTest, public ::testing::WithParamInterface<LanguageFile> {
protected:
    // For Korean nothing is written, so the program runs with its built-in captions.
    void SetUp() override {
        const QString path = dir.filePath(QStringLiteral("language.cfg"));
        if (GetParam() == LanguageFile::KeyList) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Opened without the Text flag, the file keeps the "\r\n" endings as they are. It is
            // closed, and so flushed, when the QFile leaves this block.
            file.write(englishLanguageFile());
        } else if (GetParam() == LanguageFile::Shipped) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZORV_SOURCE_DIR "/i18n/language-en.cfg"), path));
        }
    }

    QString shot(const QString& name) const {
        // Indexed by the enum's value, so the order here must follow LanguageFile: Korean 0,
        // KeyList 1, Shipped 2.
        const char* suffix[] = {"_korean", "_english", "_shipped_english"};
        return name + QLatin1String(suffix[int(GetParam())]);
    }

    void expectNoClippedCaption(QWidget& window, const QString& where) {
        // Layout work still waiting in the event queue has to run first, or old geometry would be
        // measured.
        QApplication::processEvents();
        const QStringList faults = clippedCaptions(window);
        EXPECT_TRUE(faults.isEmpty())
            << where.toStdString() << ":\n  " << faults.join(QStringLiteral("\n  ")).toStdString();
        saveScreenshot(window, shot(where));
    }

    TestDirectory dir{false};
};

}  // namespace

TEST_P(CaptionFitTest, EveryWindowShowsItsCaptionsWhole) {
    FormWindow mainWindow(&main());
    FormWindow connection(&conn());
    FormWindow login(F_Login);
    FormWindow console(&debug());
    main().show();
    // Proves that the chosen language took effect. Without it a file that was not read would leave
    // the runs measuring the same captions and passing.
    if (GetParam() == LanguageFile::KeyList) {
        ASSERT_EQ(fromCp949(main().Tab_LAN.caption()), QStringLiteral("LAN"));
    } else if (GetParam() == LanguageFile::Shipped) {
        ASSERT_EQ(fromCp949(main().RB_IP.caption()), QStringLiteral("Fixed IP"));
    } else {
        ASSERT_EQ(fromCp949(main().Tab_Service.caption()), QString::fromUtf8("서비스"));
    }
    expectNoClippedCaption(mainWindow, QStringLiteral("main_window"));
    main().P_main.hide();
    for (int i = 0; i < main().PageControl1.pages().size(); ++i) {
        main().PageControl1.setActivePageIndex(i);
        expectNoClippedCaption(
            mainWindow,
            QStringLiteral("page_") + QString::fromLatin1(main().PageControl1.pages()[i]->name()));
    }
    // The About page's values stand in one column.
    QList<int> valuesAt;
    for (const char* value : {"L_model", "L_version", "L_Zorv_Version"}) {
        valuesAt << mainWindow.findChild<QLabel*>(QString::fromLatin1(value))->x();
    }
    // Builds a list of three copies of the first position, so one comparison checks that the
    // others equal it.
    EXPECT_EQ(valuesAt, QList<int>(3, valuesAt[0]));
    conn().show();
    expectNoClippedCaption(connection, QStringLiteral("connection_dialog"));
    conn().RB_TCP.click();
    expectNoClippedCaption(connection, QStringLiteral("connection_dialog_tcp"));
    F_Login->show();
    expectNoClippedCaption(login, QStringLiteral("login_dialog"));
    debug().show();
    expectNoClippedCaption(console, QStringLiteral("debug_console"));
}

// The generator turns the parameter into the test's name; GoogleTest needs these names to be
// unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Languages, CaptionFitTest,
                         ::testing::Values(LanguageFile::KeyList, LanguageFile::Korean,
                                           LanguageFile::Shipped),
                         [](const ::testing::TestParamInfo<LanguageFile>& info) {
                             return std::string(info.param == LanguageFile::Korean ? "Korean"
                                                : info.param == LanguageFile::KeyList
                                                    ? "English"
                                                    : "ShippedEnglish");
                         });
