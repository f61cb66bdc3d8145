/*
 * Holds the table of requests and its two lookups, by code and by echoed word. The next column
 * chains a full read from Login to Dns, where None ends it.
 */
#include "gateway/protocol_table.h"

// The read steps must rise along the next links, since the reader reports the step of each request
// it sends. Pstn has step 0 but leads to Wan, so its end tag enters the chain at step 3.
const RequestRow kRequests[14] = {
    {RequestCode::Login, "start-login ", "start-login", 1, RequestCode::Model},
    {RequestCode::Model, "get-model\r", "get-model", 2, RequestCode::Wan},
    {RequestCode::Wan, "get-wan\r", "get-wan", 3, RequestCode::Lan},
    {RequestCode::Lan, "get-lan\r", "get-lan", 4, RequestCode::AutoUpgrade},
    {RequestCode::AutoUpgrade, "get-auto-upgrade\r", "get-auto-upgrade", 5, RequestCode::Service},
    {RequestCode::Service, "get-service\r", "get-service", 6, RequestCode::ServicePort},
    {RequestCode::ServicePort, "get-service-port\r", "get-service-port", 7, RequestCode::Version},
    {RequestCode::Version, "get-version\r", "get-version", 8, RequestCode::Voip},
    {RequestCode::Voip, "get-voip\r", "get-voip", 9, RequestCode::Dns},
    {RequestCode::Dns, "get-dns-server\r", "get-dns-server", 10, RequestCode::None},
    {RequestCode::Pstn, "get-pstn\r", "get-pstn", 0, RequestCode::Wan},
    {RequestCode::WanStatus, "get-wan-status\r", "get-wan-status", 0, RequestCode::None},
    {RequestCode::GatekeeperStatus, "get-gatekeeper-status\r", "get-gatekeeper-status", 0,
     RequestCode::None},
    {RequestCode::Save, "write-system\r", "", 0, RequestCode::None},
};

const RequestRow* requestRow(qint32 code) {
    for (const RequestRow& row : kRequests) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

qint32 requestEchoed(const QByteArray& word) {
    for (const RequestRow& row : kRequests) {
        // Save has an empty echo. Without the first test a blank line, whose first token is empty,
        // would be taken for the start of a Save answer.
        if (!row.echo.isEmpty() && word.size() == row.echo.size() && word == row.echo) {
            return row.code;
        }
    }
    return RequestCode::None;
}
