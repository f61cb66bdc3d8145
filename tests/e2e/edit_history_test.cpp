#include <QCoreApplication>
#include <QFile>

#include "configuration/script_file.h"
#include "gateway/script_writer.h"
#include "tests/support/chosen_file.h"
#include "tests/support/gateway_fixture.h"
#include "toolkit/row_choice.h"

using gwsim::GatewayConfig;

namespace {

// After a read of the sample gateway, its edits undo and redo through the menu's keys.
class EditHistoryTest : public GatewayTest {
protected:
    void SetUp() override {
        startGateway(GatewayConfig::sample());
        connectAndRead(false);
        read = configurationScript(main());
        for (Control* control : main().descendants()) {
            QObject::connect(control->events(), &ControlEvents::focusRequested, &context,
                             [this, control] { focused = control; });
        }
    }

    // What the operator does ends with the turn of the event loop it was done in.
    void endTurn() { QCoreApplication::processEvents(); }

    void undo() { main().shortcut(TF_zorv_config_main::kUndoShortcut); }
    void redo() { main().shortcut(TF_zorv_config_main::kRedoShortcut); }

    QList<QByteArray> read;
    QObject context;
    Control* focused = nullptr;
};

struct Step {
    const char* what;
    std::function<void(TF_zorv_config_main&)> edit;
    std::function<bool(TF_zorv_config_main&)> done;  // holds after the edit, not before it
    const char* page;                                // the page an undo of it brings forward
    const char* field;                               // and the field it focuses
};

const Step kSteps[] = {
    {"an H323 ID typed letter by letter",
     [](TF_zorv_config_main& m) {
         for (const char* text : {"o", "of", "off", "offi", "office"}) {
             m.ED_H323_ID.setText(text);
             QCoreApplication::processEvents();
         }
     },
     [](TF_zorv_config_main& m) { return m.ED_H323_ID.text() == "office"; }, "Tab_VoIP",
     "ED_H323_ID"},
    {"PPPoE chosen, with its rules", [](TF_zorv_config_main& m) { m.RG_Network_type.click(0); },
     [](TF_zorv_config_main& m) {
         return m.RG_Network_type.itemIndex() == 0 && m.GB_PPPoE.visible() &&
                !m.GB_Static_IP_address.visible();
     },
     "Tab_LAN", "RG_Network_type"},
    {"the PPPoE login typed", [](TF_zorv_config_main& m) { m.ED_PPPoE_ID.setText("user9"); },
     [](TF_zorv_config_main& m) { return m.ED_PPPoE_ID.text() == "user9"; }, "Tab_LAN",
     "ED_PPPoE_ID"},
    {"the PC on PPPoE", [](TF_zorv_config_main& m) { m.RB_PPPoE.click(); },
     [](TF_zorv_config_main& m) { return m.RB_PPPoE.checked() && !m.RB_DHCP.checked(); }, "Tab_PC",
     "RB_DHCP"},
    {"a service switched on", [](TF_zorv_config_main& m) { m.CK_service_ftp.click(); },
     [](TF_zorv_config_main& m) { return m.CK_service_ftp.checked(); }, "Tab_Service",
     "CK_service_ftp"},
    {"a phone number",
     [](TF_zorv_config_main& m) { m.SG_VoIP_Phone_number.setCell(2, 1, "5550100"); },
     [](TF_zorv_config_main& m) { return m.SG_VoIP_Phone_number.cell(2, 1) == "5550100"; },
     "Tab_VoIP", "SG_VoIP_Phone_number"},
};

}  // namespace

// Each edit is one step, whatever page it is on; undoing goes back through them in turn,
// each time on the edit's page and field, down to the settings as read, and no further;
// redoing goes forward again. A new edit after an undo drops what could be redone.
TEST_F(EditHistoryTest, EditsOnEveryPageUndoAndRedoStepByStep) {
    EXPECT_FALSE(main().undo1.enabled());
    for (const Step& s : kSteps) {
        ASSERT_FALSE(s.done(main())) << s.what;
        s.edit(main());
        endTurn();
        ASSERT_TRUE(s.done(main())) << s.what;
    }
    EXPECT_TRUE(main().undo1.enabled());
    EXPECT_FALSE(main().redo1.enabled());
    for (int i = int(std::size(kSteps)) - 1; i >= 0; --i) {
        SCOPED_TRACE(kSteps[i].what);
        main().PageControl1.setActivePage(&main().Tab_About);
        undo();
        EXPECT_FALSE(kSteps[i].done(main()));
        for (int j = 0; j < i; ++j) {
            EXPECT_TRUE(kSteps[j].done(main())) << kSteps[j].what;
        }
        EXPECT_EQ(main().PageControl1.activePage()->name(), QByteArray(kSteps[i].page));
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->name(), QByteArray(kSteps[i].field));
    }
    EXPECT_EQ(configurationScript(main()), read);
    EXPECT_FALSE(main().hasUnsavedEdits());
    EXPECT_FALSE(main().undo1.enabled());
    undo();
    EXPECT_EQ(configurationScript(main()), read);

    for (const Step& s : kSteps) {
        redo();
        EXPECT_TRUE(s.done(main())) << s.what;
    }
    EXPECT_FALSE(main().redo1.enabled());
    undo();
    undo();
    EXPECT_TRUE(main().redo1.enabled());
    main().ED_NUM.setText("099");
    endTurn();
    EXPECT_FALSE(main().redo1.enabled());
    undo();
    EXPECT_EQ(main().ED_NUM.text(), QByteArray(GatewayConfig::sample().areaNumber));
    EXPECT_TRUE(kSteps[3].done(main()));
    EXPECT_FALSE(kSteps[4].done(main()));
}

// An Import is one step, however many settings and pages it changed.
TEST_F(EditHistoryTest, AnImportUndoesAsOneStep) {
    main().ED_NUM.setText("099");
    endTurn();
    const QList<QByteArray> typed = configurationScript(main());
    const QByteArray http = main().ED_service_http.text();
    main().ED_H323_ID.setText("imported-id");
    main().CK_service_telnet.setChecked(!main().CK_service_telnet.checked());
    main().ED_service_http.setText("8080");
    const QString path = dir.filePath("import.cfg");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(joinScriptLines(configurationScript(main())));
    }
    main().ED_H323_ID.setText(GatewayConfig::sample().h323Id);
    main().CK_service_telnet.setChecked(!main().CK_service_telnet.checked());
    main().ED_service_http.setText(http);
    endTurn();
    ASSERT_EQ(configurationScript(main()), typed);

    ChosenFile chosen(path);
    main().shortcut(TF_zorv_config_main::kImportShortcut);
    endTurn();
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("imported-id"));
    EXPECT_EQ(main().ED_service_http.text(), QByteArray("8080"));
    undo();
    EXPECT_EQ(configurationScript(main()), typed);
    undo();
    EXPECT_EQ(configurationScript(main()), read);
    redo();
    redo();
    EXPECT_EQ(main().ED_H323_ID.text(), QByteArray("imported-id"));
}

// A new read starts anew: nothing read before it undoes.
TEST_F(EditHistoryTest, ANewReadStartsTheHistoryAnew) {
    main().ED_NUM.setText("099");
    endTurn();
    ASSERT_TRUE(main().undo1.enabled());
    main().BB_Disconnect.click();
    EXPECT_FALSE(main().undo1.enabled());
    connectAndRead(false);
    EXPECT_FALSE(main().undo1.enabled());
    undo();
    EXPECT_EQ(configurationScript(main()), read);
}
