/*
 * Turns one line of a gateway's answer into settings: the request code picks a table, and the
 * first rule whose word and condition fit writes the line's tokens into the pages. Order within a
 * table matters where two rules share a word, as with "ip" for the WAN. What one line leaves for
 * the next is kept in ReadCounters and in the pages themselves, so the result depends on the order
 * in which lines and answers arrive. The returned bool says that a rule took the line, not that a
 * setting changed.
 */
#include "gateway/line_rules.h"

#include "gateway/line_tokens.h"
#include "gateway/request_code.h"
#include "settings/services.h"
#include "settings/settings_pages.h"
#include "toolkit/text_words.h"

namespace {

using Tokens = LineTokens;

// Who a rule writes to.
struct Ctx {
    // References to the caller's objects, so what a rule counts is still there when the next line
    // comes.
    ReadCounters& c;
    SettingsPages& m;
};

// A line rule: the word it answers to (token 0 unless said otherwise), an optional further
// condition, and what it writes.
struct LineRule {
    QByteArrayView word;
    // Null when the word alone decides.
    bool (*when)(const Tokens&);
    void (*action)(Ctx&, const Tokens&);
};

// The array reference lets the compiler supply the table's length. A rule whose condition fails
// does not end the search, so a later rule for the same word can still take the line.
template <size_t N>
bool applyFirst(const LineRule (&rules)[N], Ctx& ctx, const Tokens& t, int wordToken = 0) {
    for (const LineRule& r : rules) {
        if (sameWord(t[wordToken], r.word) && (!r.when || r.when(t))) {
            r.action(ctx, t);
            return true;
        }
    }
    return false;
}

const char* const kPortTypes[] = {"FXS", "FXO", "E1", "E&M"};

bool ip2Dhcp(const Tokens& t) {
    return t[2] == "dhcp";
}
bool pppoe1(const Tokens& t) {
    return t[1] == "pppoe";
}
bool pap1(const Tokens& t) {
    return t[1] == "pap";
}
bool keepActive1(const Tokens& t) {
    return t[1] == "keep-active";
}
bool dialer2(const Tokens& t) {
    return t[2] == "dialer";
}
bool sentUsername2(const Tokens& t) {
    return t[2] == "sent-username";
}
bool pots3(const Tokens& t) {
    return t[3] == "pots";
}
bool rule0(const Tokens& t) {
    return t[1] == "0";
}
// More than a filter: the action looks the service up again and uses the result without a null
// check, relying on this condition having passed. The same goes for service2.
bool service1(const Tokens& t) {
    return findService(t[1]) != nullptr;
}
bool service2(const Tokens& t) {
    return findService(t[2]) != nullptr;
}

// The first address of a kind goes to the primary field, every later one to the secondary.
void primaryThenSecondary(bool& found, Edit& primary, Edit& secondary, const QByteArray& value) {
    (found ? secondary : primary).setText(value);
    // Raised after the choice above, so the first address still goes to the primary field. A third
    // address replaces the second one.
    found = true;
}

// Items of the network type: 0 is PPPoE, 1 DHCP, 2 a static address. Several lines may set it, and
// the last one read decides.
const LineRule kWanRules[] = {
    {"qos-control", nullptr, [](Ctx& x, const Tokens&) { x.m.CK_Cable_modem.setChecked(true); }},
    {"ip", ip2Dhcp, [](Ctx& x, const Tokens&) { x.m.RG_Network_type.setItemIndex(1); }},
    {"ip", nullptr,
     [](Ctx& x, const Tokens& t) {
         // Reached only when token 2 is not "dhcp", because the rule above takes that case first.
         x.m.RG_Network_type.setItemIndex(2);
         x.m.ED_Static_IP_address.setText(t[2]);
         x.m.ED_Static_Netmask.setText(t[3]);
     }},
    {"no", nullptr, [](Ctx& x, const Tokens&) { x.m.RG_Network_type.setItemIndex(2); }},
    {"route", nullptr, [](Ctx& x, const Tokens& t) { x.m.ED_Static_router.setText(t[3]); }},
    {"encapsulation", pppoe1, [](Ctx& x, const Tokens&) { x.m.RG_Network_type.setItemIndex(0); }},
    {"ppp", pap1,
     [](Ctx& x, const Tokens& t) {
         // Sets the type as well, so the login line alone is enough to select PPPoE.
         x.m.RG_Network_type.setItemIndex(0);
         x.m.ED_PPPoE_ID.setText(t[3]);
         x.m.ED_PPPoE_Password.setText(t[5]);
     }},
};

// Each rule sets all three choices at once, so exactly one is selected and the last matching line
// wins.
const LineRule kLanRules[] = {
    {"no", nullptr, [](Ctx& x, const Tokens&) { x.m.selectPcMode(false, false, true); }},
    {"ip", nullptr, [](Ctx& x, const Tokens&) { x.m.selectPcMode(true, false, false); }},
    {"encapsulation", nullptr, [](Ctx& x, const Tokens&) { x.m.selectPcMode(false, true, false); }},
};

const LineRule kDnsRules[] = {
    {"dnshost", nullptr,
     [](Ctx& x, const Tokens& t) {
         // The network type read before decides which field takes the server.
         if (x.m.RG_Network_type.itemIndex() == 0) {
             // Token 2 is the server. With DHCP (item 1) neither field is written, yet the line
             // still counts as taken.
             x.m.ED_PPPoE_DNS.setText(t[2]);
         } else if (x.m.RG_Network_type.itemIndex() == 2) {
             x.m.ED_Static_DNS.setText(t[2]);
         }
     }},
};

// The dialer rule drops the first four characters of token 3: "abcd5551" gives "5551", and a token
// of four characters or fewer gives an empty number.
const LineRule kPstnRules[] = {
    {"modem", keepActive1,
     [](Ctx& x, const Tokens&) {
         // Remembered because applyLineRules selects a button again for each PSTN line; without
         // the flag the next line would switch back to dial-up.
         x.c.All_Up_Found = true;
         x.m.RB_All_up.setChecked(true);
     }},
    {"modem", dialer2, [](Ctx& x, const Tokens& t) { x.m.ED_PSTN_dialing.setText(t[3].mid(4)); }},
    {"ppp", sentUsername2,
     [](Ctx& x, const Tokens& t) {
         x.m.ED_PSTN_login.setText(t[3]);
         x.m.ED_PSTN_password.setText(t[5]);
     }},
};

// Matched on token 1.
const LineRule kUpgradeRules[] = {
    {"authentication", nullptr,
     [](Ctx& x, const Tokens& t) {
         x.m.ED_auto_upgrade_ID.setText(t[3]);
         x.m.ED_auto_upgrade_password.setText(t[5]);
     }},
    {"auto-reboot", nullptr,
     [](Ctx& x, const Tokens&) { x.m.CK_upgrade_complete_restart.setChecked(true); }},
    {"url", nullptr, [](Ctx& x, const Tokens& t) { x.m.ED_server_URL.setText(t[2]); }},
    {"action", nullptr,
     [](Ctx& x, const Tokens&) {
         SettingsPages& m = x.m;
         m.CK_auto_upgrade.setChecked(true);
         // The list's type is spelled out because the pointers are to different control classes,
         // from which no common element type would be deduced.
         for (Control* c : std::initializer_list<Control*>{
                  &m.ED_server_URL, &m.ED_auto_upgrade_ID, &m.ED_auto_upgrade_password,
                  &m.L_server_url, &m.L_auto_ID, &m.L_auto_password}) {
             c->setEnabled(true);
         }
     }},
};

// The table of services holds a member pointer to each check box, so these two rules serve every
// service in it. A line naming an unknown service is left untaken.
const LineRule kServiceRules[] = {
    {"service", service1,
     [](Ctx& x, const Tokens& t) { (x.m.*(findService(t[1])->flag)).setChecked(true); }},
    {"no", service2,
     [](Ctx& x, const Tokens& t) { (x.m.*(findService(t[2])->flag)).setChecked(false); }},
};

const LineRule kVersionRules[] = {
    {"version", nullptr, [](Ctx& x, const Tokens& t) { x.m.L_version.setCaption(t[1]); }},
};

// One phone row is put together from several lines: "voice-port" opens the row, "!" adds its type,
// and a pots peer's pattern waits in Pending_Pattern until "port" tells which row it belongs to.
const LineRule kVoipRules[] = {
    {"voice-port", nullptr,
     [](Ctx& x, const Tokens& t) {
         StringGrid& grid = x.m.SG_VoIP_Phone_number;
         if (x.c.Voice_Port_Count >= kMaxVoicePorts) {
             return;
         }
         // The grid starts with two rows. The first port finds the count at 0 and fills row 1
         // without growing the grid; the second makes it three rows and fills row 2.
         if (x.c.Voice_Port_Count > 0) {
             grid.setRowCount(grid.rowCount() + 1);
         }
         ++x.c.Voice_Port_Count;
         grid.setCell(0, x.c.Voice_Port_Count, t[1]);
     }},
    {"!", nullptr,
     [](Ctx& x, const Tokens& t) {
         for (const char* type : kPortTypes) {
             // The type goes to the row of the latest voice port, so this line has to follow its
             // "voice-port" line. Other "!" lines are taken without effect.
             if (t[1] == type) {
                 x.m.SG_VoIP_Phone_number.setCell(1, x.c.Voice_Port_Count, t[1]);
             }
         }
     }},
    {"dial-peer", pots3, [](Ctx& x, const Tokens&) { ++x.c.Pots_Peer_Count; }},
    {"destination-pattern", nullptr,
     [](Ctx& x, const Tokens& t) {
         // Only the patterns of pots peers are phone numbers.
         ++x.c.Pattern_Count;
         // Works when pots peers come first, with one pattern each. After two of them the counts
         // are 2 and 2, so the second pattern is kept; a following peer of another kind makes it 2
         // against 3, and its pattern is passed over.
         if (x.c.Pots_Peer_Count >= x.c.Pattern_Count) {
             x.c.Pending_Pattern = t[1];
         }
     }},
    {"port", nullptr,
     [](Ctx& x, const Tokens& t) {
         // Finds the port's name in column 0 and puts the waiting number in column 2, so the voice
         // ports must have been read before.
         x.m.SG_VoIP_Phone_number.setCellsWhere(0, t[1], 2, x.c.Pending_Pattern, 1);
         // Emptied so that the same number is not given to the next port too.
         x.c.Pending_Pattern.clear();
     }},
    {"h323-id", nullptr, [](Ctx& x, const Tokens& t) { x.m.ED_H323_ID.setText(t[1]); }},
    {"security", nullptr, [](Ctx& x, const Tokens& t) { x.m.ED_GK_password.setText(t[2]); }},
    {"gkip", nullptr,
     [](Ctx& x, const Tokens& t) {
         primaryThenSecondary(x.c.GK_IP_Found, x.m.ED_Gatekeeper_IP, x.m.ED_Gatekeeper_IP2, t[1]);
         // A server line also selects its protocol: 0 for the gatekeeper, 1 for SIP, 2 for MGCP.
         // If several kinds appear, the last one read stays selected.
         x.m.RG_Protocol.setItemIndex(0);
     }},
    {"rule", rule0, [](Ctx& x, const Tokens& t) { x.m.ED_NUM.setText(textBefore(t[3], '%')); }},
    {"sip-server", nullptr,
     [](Ctx& x, const Tokens& t) {
         primaryThenSecondary(x.c.SIP_Server_Found, x.m.ED_SIP_Server_1, x.m.ED_SIP_Server_2, t[1]);
         x.m.RG_Protocol.setItemIndex(1);
     }},
    {"sip-username", nullptr, [](Ctx& x, const Tokens& t) { x.m.ED_SIP_Username.setText(t[1]); }},
    {"sip-password", nullptr, [](Ctx& x, const Tokens& t) { x.m.ED_SIP_password.setText(t[1]); }},
    {"call-agent", nullptr,
     [](Ctx& x, const Tokens& t) {
         primaryThenSecondary(x.c.Call_Agent_Found, x.m.ED_MGCP_CallAgent_1,
                              x.m.ED_MGCP_CallAgent_2, t[1]);
         x.m.RG_Protocol.setItemIndex(2);
     }},
};

}  // namespace

// False means that no rule took the line or that the code has no rules here; the pages are then
// unchanged, except for the PSTN button.
bool applyLineRules(qint32 code, ReadCounters& c, SettingsPages& m, const LineTokens& t) {
    Ctx ctx{c, m};
    switch (code) {
        case RequestCode::Wan:
            return applyFirst(kWanRules, ctx, t);
        case RequestCode::Lan:
            return applyFirst(kLanRules, ctx, t);
        case RequestCode::Dns:
            return applyFirst(kDnsRules, ctx, t);
        // The button is set before the rules run, so dial-up is what remains when no keep-active
        // line comes.
        case RequestCode::Pstn:
            (c.All_Up_Found ? m.RB_All_up : m.RB_Dial_up).setChecked(true);
            return applyFirst(kPstnRules, ctx, t);
        case RequestCode::AutoUpgrade:
            // These lines are told apart by their second word, and token 0 is not looked at.
            return applyFirst(kUpgradeRules, ctx, t, 1);
        case RequestCode::Service:
            return applyFirst(kServiceRules, ctx, t);
        case RequestCode::ServicePort:
            // Needs no table, since the word is the service's own name and the lookup yields the
            // field for its port.
            if (const ServiceControls* s = findService(t[1])) {
                (m.*(s->port)).setText(t[2]);
                return true;
            }
            return false;
        case RequestCode::Version:
            return applyFirst(kVersionRules, ctx, t);
        case RequestCode::Voip:
            return applyFirst(kVoipRules, ctx, t);
        default:
            return false;
    }
}
