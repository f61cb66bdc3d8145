/*
 * Hands each line to readerTap when one is set, then looks for an echoed command word in the first
 * token and stores its response code in Request_Code. A line without such a word leaves the code
 * alone, so the last echo stays in force.
 */
#include <utility>

#include "link/U_connection.h"

namespace {

// The echoed command words and the response code each one starts.
const std::pair<const char*, qint32> kEchoWords[] = {
    {"get-wan", 1},     {"get-lan", 2},     {"get-dns-server", 3},         {"get-auto-upgrade", 4},
    {"start-login", 7}, {"get-service", 5}, {"get-service-port", 6},       {"get-version", 8},
    {"get-model", 9},   {"get-voip", 12},   {"get-gatekeeper-status", 15}, {"get-wan-status", 16},
    {"get-pstn", 17},
};

}  // namespace

void TF_Connection::ComPort_Encode_Parsing(Targv argv) {
    if (readerTap) {
        readerTap(argv);
    }
    for (const auto& [word, code] : kEchoWords) {
        if (argv[0] == word) {
            Request_Code = code;
            if (code == 1) {
                Probe_Reply = true;
            }
        }
    }
}
