#pragma once

#include <QByteArray>

#include "app/U_zorv_config_main.h"

// The gateway's daemons by their protocol word, with the flag and port field of each, in the
// order the script takes them and the reader tries them.
struct ServiceControls {
    const char* word;
    CheckBox TF_zorv_config_main::*flag;
    Edit TF_zorv_config_main::*port;
};

inline const ServiceControls kServices[] = {
    {"ftpd", &TF_zorv_config_main::CK_service_ftp, &TF_zorv_config_main::ED_service_ftp},
    {"httpd", &TF_zorv_config_main::CK_service_http, &TF_zorv_config_main::ED_service_http},
    {"snmpd", &TF_zorv_config_main::CK_service_SNMP, &TF_zorv_config_main::ED_service_SNMP},
    {"telnetd", &TF_zorv_config_main::CK_service_telnet, &TF_zorv_config_main::ED_service_telnet},
    {"tftpd", &TF_zorv_config_main::CK_service_TFTP, &TF_zorv_config_main::ED_service_TFTP},
    {"zorv-setup", &TF_zorv_config_main::CK_service_zorv, &TF_zorv_config_main::ED_service_zorv},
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
