#pragma once

#include <QByteArray>

#include "settings/settings_pages.h"

// The gateway's daemons by their protocol word, with the flag and port field of each, in the
// order the script takes them and the reader tries them.
struct ServiceControls {
    const char* word;
    CheckBox SettingsPages::*flag;
    Edit SettingsPages::*port;
};

inline const ServiceControls kServices[] = {
    {"ftpd", &SettingsPages::CK_service_ftp, &SettingsPages::ED_service_ftp},
    {"httpd", &SettingsPages::CK_service_http, &SettingsPages::ED_service_http},
    {"snmpd", &SettingsPages::CK_service_SNMP, &SettingsPages::ED_service_SNMP},
    {"telnetd", &SettingsPages::CK_service_telnet, &SettingsPages::ED_service_telnet},
    {"tftpd", &SettingsPages::CK_service_TFTP, &SettingsPages::ED_service_TFTP},
    {"zorv-setup", &SettingsPages::CK_service_zorv, &SettingsPages::ED_service_zorv},
};

// The daemon a protocol word names, or nullptr.
inline const ServiceControls* findService(const QByteArray& word) {
    for (const ServiceControls& s : kServices) {
        if (word == s.word) {
            return &s;
        }
    }
    return nullptr;
}
