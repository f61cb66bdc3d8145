#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "app/U_login.h"
#include "configuration/script_file.h"
#include "gateway/script_writer.h"
#include "tests/support/chosen_file.h"
#include "tests/support/find_widget.h"
#include "tests/support/pty_pair.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_directory.h"
#include "tests/support/window_test.h"
#include "toolkit/text_codec.h"
#include "tools/gateway-sim/gateway_server.h"
#include "view/form_window.h"
#include "view/message_box_dialog.h"
#include "view/row_choice_dialog.h"
#include "view/search_box_dialog.h"

using gwsim::GatewayConfig;

namespace {

// Takes a picture of every message box and toolkit dialog as it opens, then answers it with
// its default button, or Yes when told to (or cancels a dialog).
class DialogCamera : public QObject {
public:
    explicit DialogCamera(QString suffix) : m_suffix(std::move(suffix)) {
        connect(&m_poll, &QTimer::timeout, this, [this] { look(); });
        // Polling from a timer also works inside a dialog's own event loop, where the code that
        // opened the dialog has not returned yet.
        m_poll.start(20);
    }

    // The name of the next picture, and what is typed into a search.
    QString next;
    QString typed;
    // The next question is answered Yes.
    bool answerYes = false;
    // When set, the next table is taken as it is ticked, and the box that follows gets this
    // name.
    QString afterTable;
    // Grows by one for a message box but not for the Import table, so the story also uses its size
    // to tell which of the two appeared.
    QStringList texts;

private:
    void look() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->property("photographed").toBool()) {
                continue;
            }
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                box->setProperty("photographed", true);
                texts << box->text();
                saveScreenshot(*box, next + m_suffix);
                QAbstractButton* answer = box->defaultButton();
                for (QAbstractButton* button : box->buttons()) {
                    if (answerYes && box->buttonRole(button) == QMessageBox::YesRole) {
                        answer = button;
                    }
                }
                answerYes = false;
                answer->click();
                return;
            }
            if (top->objectName() == QLatin1String("RowChoice")) {
                top->setProperty("photographed", true);
                saveScreenshot(*top, next + m_suffix);
                if (afterTable.isEmpty()) {
                    static_cast<QDialog*>(top)->reject();
                } else {
                    next = afterTable;
                    afterTable.clear();
                    static_cast<QDialog*>(top)->accept();
                }
                return;
            }
            if (top->objectName() == QLatin1String("SearchBox")) {
                top->setProperty("photographed", true);
                top->findChild<QLineEdit*>(QStringLiteral("Typed"))->insert(typed);
                saveScreenshot(*top, next + m_suffix);
                static_cast<QDialog*>(top)->reject();
                return;
            }
        }
    }

    QString m_suffix;
    QTimer m_poll;
};

// The windows, the connection errors, the cover, the menu and the Import table with the
// default Korean file and with the shipped English one, as the operator sees them.
class ScreenshotStory : public WindowTest, public ::testing::WithParamInterface<bool> {
protected:
    bool english() const { return GetParam(); }
    QString suffix() const {
        return english() ? QStringLiteral("_english") : QStringLiteral("_korean");
    }

    void SetUp() override {
        if (english()) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(ZORV_SOURCE_DIR "/i18n/language-en.cfg"),
                                    dir.filePath(QStringLiteral("language.cfg"))));
        }
        setMessageBoxService(&realBoxes);
        setRowChoiceService(&realTable);
        setSearchBoxService(&realSearch);
        mainWindow = std::make_unique<FormWindow>(&main());
        connection = std::make_unique<FormWindow>(&conn());
        login = std::make_unique<FormWindow>(F_Login);
        main().show();
        gwsim::ServerOptions options;
        options.port = 0;
        options.ptyPath = dir.filePath(QStringLiteral("serial")).toLocal8Bit();
        options.delayMs = 150;  // a read slow enough to be seen
        gateway = std::make_unique<gwsim::GatewayServer>(GatewayConfig::sample(), options);
        QString error;
        ASSERT_TRUE(gateway->start(&error)) << error.toStdString();
    }

    void TearDown() override {
        setRowChoiceService(&rowChoices);
        setSearchBoxService(nullptr);
        setMessageBoxService(&boxes);
        WindowTest::TearDown();
    }

    void shoot(QWidget& widget, const QString& name) {
        // Lets pending layout and paint work finish, so the picture is not of a half-built window.
        QApplication::processEvents();
        saveScreenshot(widget, name + suffix());
    }

    // The connection dialog's OK with a box expected: its picture under that name.
    void connectExpectingBox(const QString& name) {
        camera.next = name;
        // Counted before the click, because the box may open and be answered inside click(). With
        // 2 texts before, the wait ends at 3, even if that was reached before it began.
        const int before = camera.texts.size();
        conn().BB_Connect.click();
        ASSERT_TRUE(waitUntil([&] { return camera.texts.size() > before; }));
    }

    void tcp(const QByteArray& host, const QByteArray& port) {
        conn().RB_TCP.click();
        conn().ED_host.setText(host);
        conn().ED_TCP.setText(port);
    }

    TestDirectory dir{false};
    MessageBoxDialog realBoxes;
    RowChoiceDialog realTable;
    SearchBoxDialog realSearch;
    DialogCamera camera{english() ? QStringLiteral("_english") : QStringLiteral("_korean")};
    std::unique_ptr<FormWindow> mainWindow, connection, login;
    std::unique_ptr<gwsim::GatewayServer> gateway;
};

}  // namespace

TEST_P(ScreenshotStory, EveryDialogErrorCoverMenuAndTable) {
    main().BB_Connect.click();
    session().setSerialPort("/dev/ttyUSB7");
    shoot(*connection, "connection-dialog");
    connectExpectingBox("error-serial-missing");

    PtyPair silent;
    session().setSerialPort(silent.slavePath());
    connectExpectingBox("error-no-gateway-serial");
    EXPECT_TRUE(main().BB_Connect.visible());

    camera.next = "error-serial-denied";
    messageBox(QByteArray(main().Msg_Serial_Denied).replace("%1", "ttyUSB0"), "Error",
               MsgIcon::Error);

    tcp("127.0.0.1", "99999");
    shoot(*connection, "connection-dialog-tcp");
    connectExpectingBox("error-port-out-of-range");
    tcp("gw_office", "514");
    connectExpectingBox("error-host-not-found");
    tcp("010.1.1.1", "514");
    connectExpectingBox("error-host-address-leading-zero");
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QByteArray closedPort = QByteArray::number(closed.serverPort());
    closed.close();
    tcp("127.0.0.1", closedPort);
    connectExpectingBox("error-refused");
    camera.next = "error-no-answer";
    messageBox(main().Msg_No_Host + "\n" +
                   QByteArray(main().Msg_Host_Silent).replace("%1", "10.20.0.5").replace("%2", "5"),
               "Error", MsgIcon::Error);
    camera.next = "error-name-server-silent";
    emit session().failed({SessionFailure::Reason::ResolverSilent, "gw.office.lan", 5, {}, {}});
    camera.next = "error-no-descriptors";
    emit session().failed({SessionFailure::Reason::OutOfDescriptors, "10.20.0.5", 0, {}, {}});

    tcp("127.0.0.1", QByteArray::number(gateway->tcpPort()));
    conn().BB_Connect.click();
    ASSERT_TRUE(F_Login->visible());
    // The login cancelled: the cover says how to log in on the open link.
    F_Login->BB_Cancel.click();
    EXPECT_EQ(main().L_Cover_Text.caption(), main().Msg_Not_Logged_In);
    EXPECT_FALSE(main().BB_Restart.enabled());
    shoot(*mainWindow, "cover-not-logged-in");
    // What it says to a refused model, in the same place.
    main().L_Cover_Text.setCaption(main().Msg_Refused_Model);
    shoot(*mainWindow, "cover-refused-model");
    main().showCoverText();
    F_Login->show();
    F_Login->ED_ID.setText("admin");
    F_Login->ED_Password.setText("admin");
    shoot(*login, "login-dialog");
    bool read = false;
    QObject::connect(&session(), &GatewaySession::readFinished, &session(), [&] { read = true; });
    F_Login->BB_OK.click();
    ASSERT_TRUE(waitUntil(
        [&] {
            return main().L_Read_Progress.visible() &&
                   main().L_Read_Progress.caption().contains('4');
        },
        30000));
    EXPECT_FALSE(main().L_Cover_Text.visible());
    shoot(*mainWindow, "cover-reading");
    ASSERT_TRUE(waitUntil([&] { return read; }, 60000));
    shoot(*mainWindow, "main-window");

    QMenu menu;
    menu.addActions(mainWindow->actions());
    menu.popup(mainWindow->mapToGlobal(QPoint(200, 150)));
    shoot(menu, "context-menu");
    menu.close();

    const QString path = dir.filePath(QStringLiteral("gateway.cfg"));
    ChosenFile chosen(path);
    camera.next = "export-done";
    main().shortcut(TF_zorv_config_main::kExportShortcut);
    main().ED_H323_ID.setText("branch-office-gw");
    main().ED_SIP_password.setText("changed");
    main().ED_NUM.setText("02");
    main().CK_service_ftp.setChecked(true);
    camera.next = "import-table";
    camera.afterTable = "import-not-saved";
    const int before = camera.texts.size();
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    // The table, then a box: what it took is in the window and not on the gateway yet.
    ASSERT_EQ(camera.texts.size(), before + 1);
    EXPECT_TRUE(camera.texts.last().contains(QStringLiteral("4")));
    // Edited again, for the question below.
    main().ED_H323_ID.setText("branch-office-gw");

    // The review before a save, with the changes just imported; cancelled, nothing is sent.
    camera.next = "review";
    const int boxes = camera.texts.size();
    main().BB_Save.click();
    EXPECT_EQ(camera.texts.size(), boxes);
    camera.next = "search-box";
    camera.typed = QStringLiteral("sip");
    main().shortcut(TF_zorv_config_main::kSearchShortcut);

    camera.next = "unsaved-question";
    camera.answerYes = true;
    main().BB_Restart.click();
    ASSERT_TRUE(waitUntil([&] { return main().Gauge_Ticks >= 3; }, 10000));
    EXPECT_TRUE(main().L_Restart_Wait.visible());
    shoot(*mainWindow, "restart-wait");
}

// The parameter is the answer of english(), so false gives the case named Korean and true the one
// named English.
INSTANTIATE_TEST_SUITE_P(Languages, ScreenshotStory, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "English" : "Korean");
                         });
