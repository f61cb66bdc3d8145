/*
 * Pins down the behaviour of the widget model behind the main window, without a gateway or real
 * painting. The first two tests build an edit and a grid on a bare form; the later ones use the
 * main window that the fixture provides. Those cover the phone number grid's starting state, which
 * fields ClearData resets and which it leaves, and the exact drawing calls of the cell painter.
 * The painter is run against a canvas that logs each call as text, so a wrong order, position or
 * colour shows up as a differing line.
 */
#include "tests/support/window_test.h"

// The held text is 15 characters in these cases: four slots of three, padded on the right with
// blanks, joined by three dots. Dots in the input move on to the next slot, so "1234.5.6.7" loses
// only its fourth digit and becomes "123.5  .6  .7  ". A fifth piece is dropped, missing pieces
// stay blank, and letters are kept, since assignment does not filter for digits.
TEST(AddressEdit, AnAssignedTextIsLaidIntoTheSlotsPieceByPiece) {
    struct Case {
        QByteArray in, held;
    };
    const Case cases[] = {
        {"192.168.100.200", "192.168.100.200"},
        {"10.0.0.1", "10 .0  .0  .1  "},
        {"1234.5.6.7", "123.5  .6  .7  "},
        {"1.2.3", "1  .2  .3  .   "},
        {"", "   .   .   .   "},
        {"a.b", "a  .b  .   .   "},
        {"1.2.3.4.5", "1  .2  .3  .4  "},
        {"   .   .   .   ", "   .   .   .   "},
    };
    Form form("F");
    Edit edit(&form, "E");
    edit.setAddressMask(true);
    EXPECT_EQ(edit.text(), Edit::kEmptyAddress);
    // One edit takes the cases in turn, so each assignment must also replace all of the text
    // before it: "" follows "1.2.3" and has to leave four blank slots.
    for (const Case& c : cases) {
        edit.setText(c.in);
        EXPECT_EQ(edit.text(), c.held) << c.in.constData();
    }
}

TEST(StringGridModel, RowsAreCutWithTheirContentsAndOutOfRangeReadsAreEmpty) {
    Form form("F");
    StringGrid grid(&form, "G", 3);
    EXPECT_EQ(grid.rowCount(), 1);
    grid.setRowCount(5);
    for (int r = 1; r < 5; ++r) {
        grid.setCell(2, r, "n" + QByteArray::number(r));
    }
    // Shrinking to two rows and growing back to four tells a real cut from mere hiding: rows 2 and
    // 3 exist again but read empty, while "n1" in row 1 survives.
    grid.setRowCount(2);
    grid.setRowCount(4);
    EXPECT_EQ(grid.cell(2, 1), QByteArray("n1"));
    EXPECT_EQ(grid.cell(2, 2), QByteArray());
    EXPECT_EQ(grid.cell(2, 3), QByteArray());
    EXPECT_EQ(grid.cell(2, 7), QByteArray());
    EXPECT_EQ(grid.cell(5, 1), QByteArray());
    EXPECT_EQ(grid.cell(-1, 1), QByteArray());
    // A write beyond the last row is dropped and does not extend the grid. ClearData relies on
    // this when the grid is short.
    grid.setCell(2, 9, "lost");
    EXPECT_EQ(grid.rowCount(), 4);
    // The heading row cannot be removed: a count of zero is raised to one.
    grid.setRowCount(0);
    EXPECT_EQ(grid.rowCount(), 1);
}

TEST_F(WindowTest, TheGridStartsWithItsHeadingsAndOneRowAndOnlyNumbersAreEditable) {
    StringGrid& g = main().SG_VoIP_Phone_number;
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.cell(0, 0), QByteArray("Port"));
    EXPECT_EQ(g.cell(1, 0), QByteArray("Type"));
    EXPECT_EQ(g.cell(2, 0), QByteArray("Phone number"));
    EXPECT_TRUE(g.editable(2, 1));
    EXPECT_FALSE(g.editable(2, 0));
    EXPECT_FALSE(g.editable(0, 1));
    EXPECT_FALSE(g.editable(1, 1));
    // The painter test meets this colour again as #d6e2f8, the same three values in hex.
    EXPECT_EQ(g.fixedColor(), ColorHint::custom(rgb(214, 226, 248)));
    // Protocol index 2 locks even the number column; the painter shows the same state by a
    // different box colour.
    main().RG_Protocol.setItemIndex(2);
    EXPECT_FALSE(g.editable(2, 1));
}

namespace {

// Gives the fields values that differ from their cleared state, so a reset and an untouched field
// can be told apart afterwards. Masked edits get an address, the others a plain "x".
void fillEverything(TF_zorv_config_main& m) {
    for (Edit* e : m.descendants<Edit>()) {
        e->setText(e->addressMask() ? "1.2.3.4" : "x");
    }
    m.RG_Network_type.setItemIndex(2);
    for (CheckBox* c : m.descendants<CheckBox>()) {
        c->setChecked(true);
    }
    // Four rows are the heading plus three. Cell texts name column and row, so "c23" is column 2,
    // row 3; the headings in row 0 are not overwritten.
    m.SG_VoIP_Phone_number.setRowCount(4);
    for (int r = 1; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            m.SG_VoIP_Phone_number.setCell(c, r,
                                           "c" + QByteArray::number(c) + QByteArray::number(r));
        }
    }
    m.RG_Protocol.setItemIndex(1);
}

}  // namespace

TEST_F(WindowTest, ClearDataResetsItsFieldsAndLeavesTheOthers) {
    TF_zorv_config_main& m = main();
    fillEverything(m);
    main().ClearData();

    // A cleared address field holds the blank mask with its dots, not an empty string, so these
    // are compared separately from the plain fields below.
    for (Edit* e : {&m.ED_Static_IP_address, &m.ED_Static_Netmask, &m.ED_Static_router,
                    &m.ED_Static_DNS, &m.ED_PPPoE_DNS, &m.ED_Gatekeeper_IP, &m.ED_Gatekeeper_IP2}) {
        EXPECT_EQ(e->text(), Edit::kEmptyAddress) << e->name().constData();
    }
    for (Edit* e : {&m.ED_PPPoE_ID, &m.ED_PPPoE_Password, &m.ED_H323_ID, &m.ED_GK_password,
                    &m.ED_service_http, &m.ED_service_telnet, &m.ED_service_ftp, &m.ED_service_h323,
                    &m.ED_service_sip, &m.ED_service_zorv, &m.ED_auto_upgrade_ID,
                    &m.ED_auto_upgrade_password, &m.ED_NUM}) {
        EXPECT_TRUE(e->text().isEmpty()) << e->name().constData();
    }
    // The server address goes back to its bare prefix instead of becoming empty.
    EXPECT_EQ(m.ED_server_URL.text(), QByteArray("http://"));
    EXPECT_EQ(m.RG_Network_type.itemIndex(), 0);
    EXPECT_TRUE(m.GB_PPPoE.visible());
    EXPECT_FALSE(m.GB_Static_IP_address.visible());
    for (CheckBox* c : {&m.CK_Cable_modem, &m.CK_service_http, &m.CK_service_telnet,
                        &m.CK_service_ftp, &m.CK_service_h323, &m.CK_service_sip,
                        &m.CK_service_zorv, &m.CK_auto_upgrade, &m.CK_upgrade_complete_restart}) {
        EXPECT_FALSE(c->checked()) << c->name().constData();
    }
    EXPECT_FALSE(m.ED_server_URL.enabled());
    EXPECT_FALSE(m.L_auto_password.enabled());
    EXPECT_FALSE(m.CK_service_h323.enabled());
    EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 1), QByteArray());
    EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 2), QByteArray());

    // Left alone.
    EXPECT_TRUE(m.CK_service_TFTP.checked());
    EXPECT_TRUE(m.CK_service_SNMP.checked());
    EXPECT_EQ(m.ED_service_TFTP.text(), QByteArray("x"));
    EXPECT_EQ(m.ED_SIP_Username.text(), QByteArray("x"));
    EXPECT_EQ(m.ED_MGCP_CallAgent_1.text(), QByteArray("1  .2  .3  .4  "));
    EXPECT_EQ(m.RG_Protocol.itemIndex(), 1);
    EXPECT_EQ(m.ED_PSTN_login.text(), QByteArray("x"));
    EXPECT_TRUE(m.CB_Local_PC.checked());
    // The row count stays at 4, and both the last row's number and the port column keep their
    // texts.
    EXPECT_EQ(m.SG_VoIP_Phone_number.rowCount(), 4);
    EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 3), QByteArray("c23"));
    EXPECT_EQ(m.SG_VoIP_Phone_number.cell(0, 1), QByteArray("c01"));
}

// The network type is already 0, the value ClearData sets, so the choice does not change and RB_IP
// must stay checked. With two rows there is no row 2 to clear, and clearing must not add one.
TEST_F(WindowTest, ClearDataOnPppoeRunsNoNetworkRuleAndCreatesNoGridRow) {
    TF_zorv_config_main& m = main();
    m.RG_Network_type.setItemIndex(0);
    m.RB_IP.setChecked(true);
    m.SG_VoIP_Phone_number.setCell(2, 1, "100");
    main().ClearData();
    EXPECT_TRUE(m.RB_IP.checked());
    EXPECT_EQ(m.SG_VoIP_Phone_number.rowCount(), 2);
    EXPECT_EQ(m.SG_VoIP_Phone_number.cell(2, 1), QByteArray());
}

namespace {

// Records what the cell painter draws.
class RecordingCanvas : public Canvas {
public:
    ColorHint brushColor() const override { return brush; }
    void setBrushColor(const ColorHint& color) override { brush = color; }
    void setFontColor(const ColorHint& color) override { font = color; }
    // The brush is logged as it is at the moment of the call, so the painter's later colour
    // changes do not alter earlier entries.
    void fillRect(const CellRect& r) override { log << "fill " + where(r) + " " + name(brush); }
    // A fixed seven pixels per character makes the expected positions independent of the fonts
    // installed.
    int textWidth(const QByteArray& text) override { return text.size() * 7; }
    void textOut(int x, int y, const QByteArray& text) override {
        log << "text " + QByteArray::number(x) + "," + QByteArray::number(y) + " " + text + " " +
                   name(font);
    }
    void rectangle(const CellRect& r) override { log << "box " + where(r) + " " + name(brush); }

    static QByteArray where(const CellRect& r) {
        return QByteArray::number(r.left) + "," + QByteArray::number(r.top) + "-" +
               QByteArray::number(r.right) + "," + QByteArray::number(r.bottom);
    }
    static QByteArray name(const ColorHint& c) {
        if (c.role == ColorHint::Custom) {
            return "#" + QByteArray::number(c.rgb, 16).rightJustified(6, '0');
        }
        // Roles without a name of their own share "other"; the selected case's Highlight base
        // appears that way.
        return c.role == ColorHint::Window       ? "window"
               : c.role == ColorHint::ButtonFace ? "face"
                                                 : "other";
    }

    ColorHint brush, font;
    QList<QByteArray> log;
};

}  // namespace

// Text starts at left + (width - text width) / 2, rounded down, and top + 2. For the cell 81 to
// 192 that is 111 - 28 = 83, halved to 41, so x is 122 and the spare pixel falls on the right. A
// selected cell then gets a box and the text once more, one pixel lower. The last case reads row
// 5, which the grid does not have, and so draws empty text at the middle.
TEST_F(WindowTest, TheCellPainterCentresBlackTextAndOutlinesSelectedCells) {
    StringGrid& g = main().SG_VoIP_Phone_number;
    g.setCell(2, 1, "1234");  // 28 pixels wide in the recording canvas
    struct Case {
        const char* name;
        int col, row;
        CellRect rect;
        bool selected;
        ColorHint base;
        QList<QByteArray> drawn;
    };
    const ColorHint fixed = ColorHint::custom(rgb(214, 226, 248));
    const Case cases[] = {
        {"heading",
         0,
         0,
         {0, 0, 40, 17},
         false,
         fixed,
         {"fill 0,0-40,17 #d6e2f8", "text 6,2 Port #000000"}},
        {"odd leftover goes right",
         2,
         1,
         {81, 18, 192, 35},
         false,
         {ColorHint::Window, 0},
         {"fill 81,18-192,35 window", "text 122,20 1234 #000000"}},
        {"selected",
         2,
         1,
         {81, 18, 192, 35},
         true,
         {ColorHint::Highlight, 0},
         {"fill 81,18-192,35 other", "text 122,20 1234 #000000", "box 81,18-192,35 window",
          "text 122,21 1234 #000000"}},
        {"text as wide as the cell",
         2,
         1,
         {10, 0, 38, 17},
         false,
         {ColorHint::Window, 0},
         {"fill 10,0-38,17 window", "text 10,2 1234 #000000"}},
        {"empty selected",
         2,
         5,
         {0, 0, 10, 17},
         true,
         {ColorHint::Window, 0},
         {"fill 0,0-10,17 window", "text 5,2  #000000", "box 0,0-10,17 window",
          "text 5,3  #000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCanvas canvas;
        // The painter fills with the brush it finds on the canvas, so the base colour has to be
        // set before the call.
        canvas.brush = c.base;
        main().SG_VoIP_Phone_numberDrawCell(canvas, c.col, c.row, c.rect, c.selected);
        EXPECT_EQ(canvas.log, c.drawn);
    }
    main().RG_Protocol.setItemIndex(2);
    RecordingCanvas canvas;
    canvas.brush = g.color();
    main().SG_VoIP_Phone_numberDrawCell(canvas, 2, 1, {0, 0, 40, 17}, true);
    // Entry 2 is the box, after the fill and the first text. With the number column locked it is
    // drawn in the button face colour instead of the window colour.
    EXPECT_EQ(canvas.log[2], QByteArray("box 0,0-40,17 face"));
}
