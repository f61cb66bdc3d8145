/*
 * Judges the window's network and voice fields and returns the first refusal found, or nothing.
 * The network page comes before the voice page, so with both wrong only the network one is
 * reported.
 */
#include "writer/save_checks.h"

#include "app/U_zorv_config_main.h"

std::optional<SaveRefusal> findSaveRefusal(TF_zorv_config_main& m) {
    const bool fixedOk =
        m.IP_Add_Check(m.ED_Static_IP_address.text()) && m.IP_Add_Check(m.ED_Static_Netmask.text());
    const bool pppoeOk = !m.ED_PPPoE_ID.text().isEmpty() && !m.ED_PPPoE_Password.text().isEmpty();
    // Stays true for a protocol index other than 1 or 2, which has no check here.
    bool voipOk = true;
    if (m.RG_Protocol.itemIndex() == 1) {
        voipOk = m.IP_Add_Check(m.ED_SIP_Server_1.text()) && !m.ED_SIP_Username.text().isEmpty();
    } else if (m.RG_Protocol.itemIndex() == 2) {
        voipOk = m.IP_Add_Check(m.ED_MGCP_CallAgent_1.text());
    }

    // Index 1 passes without a network check.
    if (m.RG_Network_type.itemIndex() == 0 && !pppoeOk) {
        return SaveRefusal{&m.Tab_LAN, nullptr, m.Msg_Setup_PPPoE};
    }
    if (m.RG_Network_type.itemIndex() == 2 && !fixedOk) {
        return SaveRefusal{&m.Tab_LAN, nullptr, m.Msg_Setup_Static_IP};
    }
    if (!voipOk) {
        return SaveRefusal{&m.Tab_VoIP, nullptr, m.Msg_Setup_VoIP};
    }
    return std::nullopt;
}
