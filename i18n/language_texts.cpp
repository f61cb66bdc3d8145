/*
 * Holds the program's texts in one table, Korean and English side by side, and builds from it both
 * the answers to single lookups and the contents of a language file. languageTexts() gives the
 * table to other code, languageText() searches it by key, and fileLines() walks it in order to lay
 * out headings and "key = value" lines. A flag on each entry separates those of the default file
 * from those that go only into the complete one, which writeLanguageFile() puts on disk. Looked-up
 * values and file lines come out in CP949, unlike the table's own entries, which are not
 * converted.
 */
#include "i18n/language_texts.h"

#include <QSaveFile>

#include "toolkit/text_codec.h"

namespace {

// clang-format off
const LanguageText kTexts[] = {
    {"# Button", "OK", "확인", "OK", true},
    {"# Button", "Cancel", "취소", "Cancel", true},
    {"# Button", "Connect", "접속", "Connect", true},
    {"# Button", "Disconnect", "끊기", "Disconnect", true},
    {"# Button", "Save", "저장", "Save", true},
    {"# Button", "Restart", "재시작", "Restart", true},
    {"# Button", "Exit", "종료", "Exit", true},
    {"# Button", "Yes", "예", "Yes", false},
    {"# Button", "No", "아니요", "No", false},

    {"# connect", "Port", "포트", "Port", true},
    {"# connect", "Host", "호스트", "Host", true},
    {"# connect", "TCP port", "TCP 포트", "TCP port", true},

    {"# login", "Login ID", "로그인명", "Login ID", true},
    {"# login", "Password", "비밀번호", "Password", true},

    {"# Main menu TAB", "LAN", "WAN", "WAN", true},
    {"# Main menu TAB", "PSTN", "PSTN", "PSTN", true},
    {"# Main menu TAB", "PC", "PC", "PC", true},
    {"# Main menu TAB", "VoIP", "VoIP", "VoIP", true},
    {"# Main menu TAB", "Service", "서비스", "Service", true},
    {"# Main menu TAB", "Auto Upgrade", "자동 업그레이드", "Auto Upgrade", true},
    {"# Main menu TAB", "Status Information", "상태정보", "Status Information", true},
    {"# Main menu TAB", "About", "정보", "About", true},

    {"# WAN", "Network type", "네트워크 선택", "Network type", true},
    {"# WAN", "Dynamic IP address using PPPoE", "PPPoE를 사용하는 동적 IP주소", "Dynamic IP address using PPPoE", true},
    {"# WAN", "Dynamic IP address using DHCP", "DHCP를 사용하는 동적 IP주소", "Dynamic IP address using DHCP", true},
    {"# WAN", "Fixed IP address", "고정 IP 주소", "Fixed IP address", true},
    {"# WAN", "IP address", "IP 주소", "IP address", true},
    {"# WAN", "Netmask", "네트워크 마스크", "Netmask", true},
    {"# WAN", "Default router", "디폴트라우터", "Default router", true},
    {"# WAN", "Primary DNS server", "도메인 네임 서버", "Primary DNS server", true},
    {"# WAN", "QoS", "QoS (음성 우선 설정)", "QoS (voice first)", true},

    {"# PSTN", "Login name", "로그인명", "Login name", true},
    {"# PSTN", "Dialing", "전화번호", "Dialing", true},
    {"# PSTN", "Service type", "서비스 선택", "Service type", true},
    {"# PSTN", "All-up", "All-up", "All-up", true},
    {"# PSTN", "Dial-up", "Dial-up", "Dial-up", true},
    {"# PSTN", "Local PC is attached via LAN", "LAN을 통한 공유기능", "Local PC is attached via LAN", true},

    {"# PC", "DHCP", "DHCP 방식", "DHCP", true},
    {"# PC", "PPPoE", "PPPoE 방식", "PPPoE", true},
    {"# PC", "Fixed IP", "고정 IP 방식", "Fixed IP", true},

    {"# VoIP", "Gatekeeper", "게이트키퍼(GK)설정", "Gatekeeper (GK)", true},
    {"# VoIP", "H323_ID", "H323 ID", "H323 ID", true},
    {"# VoIP", "Primary GK IP", "기본 GK", "Primary GK", true},
    {"# VoIP", "Secondary GK IP", "보조 GK", "Secondary GK", true},
    {"# VoIP", "Area number", "지역번호", "Area number", true},
    {"# VoIP", "VoIP phone number", "VoIP 전화번호 설정", "VoIP phone numbers", true},
    {"# VoIP", "Type", "타잎", "Type", true},
    {"# VoIP", "Phone number", "전화번호", "Phone number", true},
    {"# VoIP", "VoIP Protocol", "VoIP 프로토콜", "VoIP protocol", true},
    {"# VoIP", "primary-call-agent", "기본 call-agent", "Primary call agent", true},
    {"# VoIP", "secondary-call-agent", "보조 call-agent", "Secondary call agent", true},
    {"# VoIP", "sip-username", "SIP 사용자", "SIP user", true},
    {"# VoIP", "sip-password", "SIP 비밀번호", "SIP password", true},
    {"# VoIP", "sip-primary-server", "SIP 기본 서버", "Primary SIP server", true},
    {"# VoIP", "sip-secondary-server", "SIP 보조 서버", "Secondary SIP server", true},

    {"# Service", "Service port", "서비스 및 포트 설정", "Services and ports", true},

    {"# Auto-upgrade", "Automatic upgrade of system software", "VANT 소프트웨어 자동 업그레이드 설정", "Automatic upgrade of the VANT software", true},
    {"# Auto-upgrade", "Automatic upgrade", "자동업그레이드 기능", "Automatic upgrade", true},
    {"# Auto-upgrade", "Server URL", "서버 URL", "Server URL", true},
    {"# Auto-upgrade", "Automatic rebooting after loading", "업그레이드 완료 후 자동 재시작", "Restart after loading the upgrade", true},
    {"# Auto-upgrade", "Optional", "선택", "(optional)", true},

    {"# About", "Software information", "소프트웨어 정보", "Software information", true},
    {"# About", "Model", "모델명 :", "Model:", true},
    {"# About", "VANT software version", "VANT 소프트웨어 버전 :", "VANT software version:", true},
    {"# About", "Zorv setup software version", "Zorv setup 소프트웨어 버전 :", "Zorv setup software version:", true},

    {"# messagebox", "Do you want to end connection?", "접속을 종료 하시겠습니까?", "End the connection to the gateway?", true},
    {"# messagebox", "Would you like to restart?", "재시작 하시겠습니까?", "Restart the gateway?", true},
    {"# messagebox", "Would you like to close this program?", "프로그램을 종료 하시겠습니까?", "Close the program?", true},
    {"# messagebox", "Can not connect in equipment", "장비에 접속 할 수 없습니다.", "Cannot connect to the gateway.", true},
    {"# messagebox", "Input the name of host", "호스트명을 입력 해 주세요.", "Enter the host name or address and the TCP port.", true},
    {"# messagebox", "Can not connect to host", "호스트에 연결 할 수 없습니다.", "Cannot connect to the host.", true},
    {"# messagebox", "Id or password is not correct", "아이디 또는 비밀번호가 다릅니다.", "The login ID or the password is not correct.", true},
    {"# messagebox", "Save was complete", "저장이 완료되었습니다.", "Save was complete.", true},
    {"# messagebox", "Please restart, if you want to apply to a modification", "수정된 사항을 적용하시려면 재시작 하십시오.", "Restart the gateway to apply the changes.", true},
    {"# messagebox", "Please setup DNS contents", "도메인 네임서버 항목을 설정 하십시오.", "Set the name server.", true},
    {"# messagebox", "Please setup VoIP contents", "VoIP 항목을 설정 하십시오.", "Complete the VoIP settings.", true},
    {"# messagebox", "Please setup PPPoE contents", "PPPoE 항목을 설정 하십시오.", "Set the PPPoE login ID and password.", true},
    {"# messagebox", "Please setup static IP contents", "고정 IP 항목을 설정 하십시오.", "Set the fixed IP address and the netmask.", true},
    {"# messagebox", "Please fill out all contents", "항목을 모두 입력 하십시오.", "Fill in every field.", true},
    {"# messagebox", "Please setup PSTN contents", "PSTN 항목을 설정 하십시오.", "Complete the PSTN settings.", true},

    {"# Windows", "Main window title", "VoIP 게이트웨이 Zorv 설정", "VoIP Gateway Zorv Configuration", false},
    {"# Windows", "Connect window title", "접속", "Connect", false},
    {"# Windows", "Login window title", "로그인", "Login", false},
    {"# Windows", "Debug window title", "디버그", "Debug", false},
    {"# Windows", "Serial", "시리얼", "Serial", false},
    {"# Windows", "TCP/IP", "TCP/IP", "TCP/IP", false},
    {"# Windows", "Cover text", "게이트웨이에 접속하면 설정을 볼 수 있습니다.", "Connect to a gateway to see its settings.", false},
    {"# Windows", "Not logged in", "로그인하지 않았습니다. 끊기를 누른 뒤 다시 접속하십시오.", "Not logged in: press Disconnect, then Connect again.", false},
    {"# Windows", "Export", "내보내기...", "Export...", false},
    {"# Windows", "Import", "가져오기...", "Import...", false},
    {"# Windows", "Clear", "지우기", "Clear", false},
    {"# Windows", "Show argv", "argv[..] 보기", "argv[..] Show", false},
    {"# Windows", "Maker division", "게이트웨이 제품 사업부", "Gateway Products Division", false},
    {"# Windows", "Maker support", "지원: 구입처에 문의하십시오", "Support: see your distributor", false},

    {"# Message box captions", "Error", "오류", "Error", false},
    {"# Message box captions", "Warning", "경고", "Warning", false},
    {"# Message box captions", "Confirm", "확인", "Confirm", false},
    {"# Message box captions", "Information", "알림", "Information", false},

    // %1 is the host, the device or the port; %2 the TCP port, the seconds or the system's
    // reason.
    {"# Connection", "Host not found", "호스트 이름 %1을(를) 찾을 수 없습니다. 이름을 확인하거나 게이트웨이의 IP 주소를 입력하십시오.", "The host name %1 was not found. Check the name, or enter the gateway's IP address.", false},
    {"# Connection", "Connection refused", "%1이(가) TCP 포트 %2의 연결을 거부했습니다. 포트(기본값 514)를 확인하고, 게이트웨이에서 설정 접속이 켜져 있는지 확인하십시오.", "%1 refused the connection on TCP port %2. Check the port (514 by default) and that setup access is on at the gateway.", false},
    {"# Connection", "No answer", "%1이(가) %2초 안에 응답하지 않았습니다. 주소와 네트워크 경로(케이블, 방화벽)를 확인하십시오.", "%1 did not answer within %2 seconds. Check the address and the network path (cables, firewall).", false},
    {"# Connection", "Name server silent", "이름 서버가 %2초 안에 %1의 주소를 알려 주지 않았습니다. 컴퓨터의 DNS 설정을 확인하거나 게이트웨이의 IP 주소를 입력하십시오.", "No name server gave the address of %1 within %2 seconds. Check the computer's DNS settings, or enter the gateway's IP address.", false},
    {"# Connection", "Out of file descriptors", "열린 파일과 연결이 너무 많아 %1에 연결할 수 없습니다. 다른 프로그램이나 연결을 닫거나, 열린 파일 수의 제한(ulimit -n)을 늘리십시오.", "Too many files and connections are open to connect to %1. Close other programs or connections, or raise the limit of open files (ulimit -n).", false},
    {"# Connection", "Serial device missing", "시리얼 장치 %1이(가) 없습니다. 포트 이름을 확인하고, 케이블이나 USB 어댑터가 꽂혀 있는지 확인하십시오.", "The serial device %1 does not exist. Check the port name and that the cable or USB adapter is plugged in.", false},
    {"# Connection", "Serial permission denied", "시리얼 장치 %1을(를) 열 권한이 없습니다. 사용자를 dialout 그룹에 넣고(sudo usermod -aG dialout $USER) 다시 로그인하십시오.", "No permission to open the serial device %1. Add your user to the dialout group (sudo usermod -aG dialout $USER) and log in again.", false},
    {"# Connection", "Serial device failed", "시리얼 장치 %1을(를) 열 수 없습니다: %2", "The serial device %1 cannot be opened: %2", false},
    {"# Connection", "No gateway on serial line", "%1에서 게이트웨이가 응답하지 않습니다. 케이블과 포트를 확인하고, 게이트웨이의 시리얼 설정이 9600 8N1인지 확인하십시오.", "No gateway answers on %1. Check the cable and the port, and that the gateway's serial line runs at 9600 baud, 8N1.", false},

    // %1 is the step of the read and %2 the number of steps; the seconds left; the time of
    // the last read.
    {"# Reading and restart", "Reading settings", "게이트웨이 설정을 읽는 중입니다: %1 / %2", "Reading the gateway's settings: %1 of %2", false},
    {"# Reading and restart", "Restarting", "게이트웨이를 재시작하는 중입니다. 남은 시간 %1초", "Restarting the gateway: %1 s left", false},
    {"# Reading and restart", "Refused model", "접근이 거부되었습니다. QX820에는 Zorv Setup S/W를 사용하십시오.", "Access denied. Use Zorv Setup S/W for QX820.", false},
    {"# Reading and restart", "Connection lost", "게이트웨이와의 연결이 끊겼습니다. 저장하지 않은 변경 사항은 기록되지 않았습니다.", "The connection to the gateway was lost. Changes that were not saved were not written.", false},
    {"# Reading and restart", "Gateway not answering", "게이트웨이가 응답하지 않습니다. 연결을 확인하거나 끊기를 누르십시오.", "The gateway stopped answering. Check the link, or press Disconnect.", false},
    // %1 is the most a line may hold, in KiB.
    {"# Reading and restart", "Gateway line too long", "게이트웨이가 %1 KiB가 넘는 줄을 보내 연결을 끊었습니다. 게이트웨이를 확인하십시오.", "The gateway sent a line of more than %1 KiB, so the link was closed. Check the gateway.", false},
    {"# Reading and restart", "Save doubtful", "게이트웨이가 설정에 다음과 같이 응답했습니다:%1설정을 받아들이지 않았을 수 있습니다. 다시 연결하여 게이트웨이의 설정을 읽어 보십시오.", "The gateway answered the configuration with:%1It may not have taken it: connect again to read what it holds.", false},
    {"# Reading and restart", "Save outcome unknown", "설정을 모두 보낸 뒤 게이트웨이와의 연결이 끊겼습니다. 게이트웨이가 설정을 저장했는지 알 수 없습니다. 다시 연결하여 게이트웨이의 설정을 읽어 보십시오.", "The connection to the gateway was lost after the whole configuration was sent: whether the gateway saved it is unknown. Connect again to read what it holds.", false},
    {"# Reading and restart", "Unsaved changes", "저장하지 않은 변경 사항이 있습니다. 계속하면 변경 사항이 사라집니다.", "The pages hold changes that were not saved; they will be lost.", false},
    {"# Reading and restart", "Last read", "연결이 끊겼습니다. %1에 마지막으로 읽은 설정입니다.", "Not connected: these are the settings last read at %1.", false},

    // %1 is the field's name.
    {"# Save checks", "Value with blanks", "%1: 값에 공백이나 제어 문자를 넣을 수 없습니다.", "%1: the value cannot contain blanks or control characters.", false},
    {"# Save checks", "Port out of range", "%1: 포트는 1에서 65535 사이의 숫자입니다.", "%1: a port is a number from 1 to 65535.", false},
    {"# Save checks", "Address out of range", "%1: 주소는 0에서 255 사이의 숫자 네 개이며, 010처럼 0으로 시작하는 숫자는 쓸 수 없습니다.", "%1: an address is four numbers from 0 to 255, none with a leading zero such as 010.", false},
    {"# Save checks", "Value needed", "%1: 값을 입력하십시오.", "%1: a value is needed here.", false},

    // %1 is a file's path.
    {"# Files", "Read first", "먼저 접속하여 로그인하십시오. 게이트웨이의 설정을 아직 읽지 않았습니다.", "Connect and log in first: the gateway's settings are not read.", false},
    {"# Files", "Exported", "설정을 %1에 저장했습니다.", "The settings were written to %1.", false},
    {"# Files", "Language file chosen", "language.cfg는 언어 파일입니다. 다른 파일을 선택하십시오.", "language.cfg is the language file; choose another file.", false},
    {"# Files", "Script files", "설정 스크립트", "Configuration scripts", false},
    // A file's size in the file dialogs: %1 is the number.
    {"# Files", "Size in bytes", "%1바이트", "%1 bytes", false},
    {"# Files", "Size in KB", "%1KB", "%1 KB", false},
    {"# Files", "Size in MB", "%1MB", "%1 MB", false},
    {"# Files", "Import title", "설정 가져오기", "Import settings", false},
    {"# Files", "Imported changes", "다음 설정이 파일과 다릅니다. 표시한 설정만 창으로 가져오며, 저장을 누르면 게이트웨이로 보냅니다.", "These settings differ from the file. The ticked ones are taken into the window; Save sends them to the gateway.", false},
    // %1 is the number of settings taken.
    {"# Files", "Imported not saved", "설정 %1개를 창으로 가져왔습니다. 아직 게이트웨이에 저장되지 않았습니다. 저장을 누르면 게이트웨이로 보냅니다.", "%1 settings were taken into the window. They are not saved on the gateway yet: Save sends them.", false},
    {"# Files", "Imported nothing new", "파일의 설정이 창의 설정과 같습니다.", "The file holds the settings the window already has.", false},
    {"# Files", "Import refused", "아무것도 바꾸지 않았습니다. 파일의 다음 줄을 받아들이는 설정이 없습니다:", "Nothing was changed: no setting takes these lines of the file:", false},
    {"# Files", "Imported mask kept", "%1번째 줄은 %2에 가림 표시 <secret>을 줍니다. 창에 있는 암호를 그대로 둡니다.", "Line %1 gives <secret>, a mask, for the %2: the window keeps the one it has.", false},
    {"# Files", "Imported mask refused", "(<secret>은 가림 표시이며, 그대로 둘 암호가 없습니다)", "(<secret> is a mask, and there is no password to keep)", false},
    {"# Files", "Imported more lines", "... 외 %1줄.", "... and %1 more lines.", false},
    {"# Files", "Import identity", "봉인된 암호를 열 신원 파일", "The identity that opens the sealed passwords", false},
    {"# Files", "Import sealed refused", "아무것도 바꾸지 않았습니다. 파일의 봉인된 암호를 이 신원 파일로 열 수 없습니다 (zorv-cli keygen으로 만든 신원 파일을 고르거나 ZORV_IDENTITY로 지정하십시오):", "Nothing was changed: the file's sealed passwords do not open with this identity (choose the identity zorv-cli keygen made, or name it in ZORV_IDENTITY):", false},
    {"# Files", "Open", "열기...", "Open...", false},
    {"# Files", "Open question", "파일을 여시겠습니까?", "Open the file?", false},
    {"# Files", "Disconnect first", "먼저 접속을 끊으십시오. 게이트웨이에 접속해 있는 동안에는 파일을 열 수 없습니다.", "Disconnect first: no file opens while a gateway is connected.", false},
    {"# Files", "File open", "파일 %1 - 게이트웨이에 접속하지 않았습니다.", "The file %1, with no gateway connected.", false},
    {"# Files", "On the gateway", "게이트웨이의 값", "On the gateway", false},
    {"# Files", "Setting", "설정", "Setting", false},
    {"# Files", "In the window", "창의 값", "In the window", false},
    {"# Files", "In the file", "파일의 값", "In the file", false},
    {"# Files", "Empty value", "(비어 있음)", "(empty)", false},
    {"# Files", "On", "켬", "on", false},
    {"# Files", "Off", "끔", "off", false},

    {"# Search", "Search", "설정 찾기...", "Find a setting...", false},
    {"# Search", "Search title", "설정 찾기", "Find a setting", false},
    {"# Search", "Search prompt", "이름:", "Name:", false},
    {"# Search", "CLI name", "zorv-cli 이름", "zorv-cli name", false},
    {"# Search", "Description", "설명", "Description", false},

    {"# Edit", "Undo", "실행 취소", "Undo", false},
    {"# Edit", "Redo", "다시 실행", "Redo", false},

    // %1 is the backup's path.
    {"# Review", "Review title", "저장 전 확인", "Review before saving", false},
    {"# Review", "Review changes", "다음 설정을 게이트웨이에 씁니다. 표시를 지운 설정은 읽은 값으로 돌아갑니다.", "These changes go to the gateway. Those you untick go back to the value read.", false},
    {"# Review", "Review nothing changed", "바뀐 설정이 없습니다. 읽은 설정을 그대로 다시 씁니다.", "Nothing was changed: Save writes the settings read once more.", false},
    {"# Review", "Review restart", "게이트웨이는 재시작해야 바뀐 설정을 적용합니다.", "The gateway applies the changes when it restarts.", false},
    {"# Review", "Review backup", "쓰기 전에 읽은 설정을 %1에 보관합니다.", "Before writing, the settings read are kept in %1.", false},
    {"# Review", "Review not kept", "다른 설정을 되돌리고 나니 다음 설정은 바꾼 값 그대로 둘 수 없었습니다. 아무것도 쓰지 않았습니다. 확인한 뒤 다시 저장하십시오:", "With the others put back, these changes could not stay as they were, so nothing was written. Check them and save again:", false},
    {"# Review", "As read", "읽은 값", "As read", false},
    {"# Review", "New value", "새 값", "New value", false},
    {"# Review", "Secret changed", "(바뀜)", "(changed)", false},
    {"# Review", "Open a backup", "백업 열기...", "Open a backup...", false},
    {"# Review", "Review file", "다음 설정을 파일 %1에 씁니다. 표시를 지운 설정은 파일의 값으로 돌아갑니다.", "These changes go to the file %1. Those you untick go back to the file's value.", false},
    {"# Review", "Review file unchanged", "바뀐 설정이 없습니다. 파일 %1에 그대로 다시 씁니다.", "Nothing was changed: Save writes the file %1 once more.", false},
    {"# Review", "Backup failed", "백업을 쓸 수 없어 아무것도 보내지 않았습니다: %1", "The backup could not be written, so nothing was sent: %1", false},

    // The language of the toolkit's own dialogs (the file dialog), as a language code.
    {"# Language", "Language", "ko", "en", false},
};
// clang-format on

QList<QByteArray> fileLines(Language language, bool defaultFileOnly) {
    // Collected without line ends; writeLanguageFile() adds them. For the default file the count
    // can be checked by hand: 12 groups with 78 entries give 12 headings, 78 values, 11 blank
    // lines between groups and one at the end, 102 lines in all. An entry added to the table with
    // its flag set changes that number.
    QList<QByteArray> lines;
    // The heading written last. It starts empty, which stands for none yet, so the table's group
    // texts must not be empty: such an entry, placed first, would get no heading.
    QByteArray group;
    // Table order is file order. The entries of a group have to stand next to each other, since
    // only the previous heading is remembered: a "# WAN" entry moved behind "# PSTN" would open a
    // second "# WAN" section.
    for (const LanguageText& text : languageTexts()) {
        // This test has to come before the heading test: a group whose entries are all outside the
        // default file, such as "# Windows", then leaves neither a heading nor a blank line. In a
        // mixed group only the entry drops out: "# Button" keeps its heading and seven keys,
        // without Yes and No.
        if (defaultFileOnly && !text.inDefaultFile) {
            continue;
        }
        // Compares the characters, not addresses, so equal group strings in the table need not
        // share one pointer.
        if (group != text.group) {
            // The blank line belongs between groups, so the first heading gets none and the file
            // begins with "# Button" itself.
            if (!group.isEmpty()) {
                lines.append(QByteArray());
            }
            group = text.group;
            lines.append(group);
        }
        // A language other than Korean gets the English text, so a further value of Language would
        // come out in English here until a case is added. languageText() makes the same choice and
        // has to change with it.
        const char* value = language == Language::Korean ? text.korean : text.english;
        // The key is copied as it is and only the value is converted to CP949. Keys are
        // identifiers, not captions: the tab entry "LAN" is written as "LAN = WAN" in both
        // languages. Placeholders such as %1 go into the file unfilled.
        lines.append(QByteArray(text.key) + " = " + cp949(value));
    }
    // The last group gets a blank line too, as no further heading will add one. With the line ends
    // of writeLanguageFile() the file therefore finishes with an empty line.
    lines.append(QByteArray());
    return lines;
}

}  // namespace

// Returns a reference to a list that lives until the program ends, so callers may keep references
// to its entries. It holds the texts as the table has them; a caller that needs CP949 goes through
// languageText() or converts on its own.
const QList<LanguageText>& languageTexts() {
    // Filled on the first call and then reused; C++ runs this initialisation once even when
    // several threads arrive together. The list takes its length from the array, so a new table
    // entry needs no count changed here.
    static const QList<LanguageText> texts(std::begin(kTexts), std::end(kTexts));
    return texts;
}

// Looks up a text by its key alone, without the group, so a key has to be unique in the whole
// table and not merely under its heading. The match is exact, including case and blanks: "Connect"
// finds an entry, "connect" does not. Placeholders are returned unfilled.
QByteArray languageText(const QByteArray& key, Language language) {
    // A linear search from the top, so the first of two equal keys would hide the second.
    for (const LanguageText& text : languageTexts()) {
        if (key == text.key) {
            // Only the entry found is converted, again on each call. "QoS" in English gives "QoS
            // (voice first)", not the key.
            return cp949(language == Language::Korean ? text.korean : text.english);
        }
    }
    // An unknown key gives a null QByteArray, with no message and no fallback to the key. A
    // misspelt key thus shows up as an empty text, which isEmpty() detects.
    return {};
}

// Korean and limited to the flagged entries, whichever language the program is set to. A text that
// is not meant for this file belongs in the table with the flag false, or it would enter here and
// alter the 102 lines.
QList<QByteArray> defaultLanguageFile() {
    return fileLines(Language::Korean, true);
}

QList<QByteArray> completeLanguageFile(Language language) {
    // With false the flag plays no part: the groups from "# Windows" on are included, and "#
    // Button" gains Yes and No. The layout is the same as that of the default file.
    return fileLines(language, false);
}

// Writes the complete file in one language and replaces what stood at the path. Returns true only
// when the new contents are in place. On false, *error holds the reason; it is written without a
// null test, so the caller must pass a valid pointer. On true it is left untouched, so an old
// message in it says nothing about this call.
bool writeLanguageFile(Language language, const QString& path, QString* error) {
    // QSaveFile writes to a temporary file and puts it in the place of the target only at
    // commit(). If the program stops or the disk fills in between, the language file that was
    // there before is still whole.
    QSaveFile file(path);
    // The whole file is gathered in memory first, so that one write() with one expected size
    // covers it and a short write shows in a single comparison.
    QByteArray bytes;
    for (const QByteArray& line : completeLanguageFile(language)) {
        // The line end is added by hand and the file is opened without QIODevice::Text, so the
        // bytes are the same on every platform. With that flag, Windows would turn each "\n" into
        // "\r\n" and the lines would end in "\r\r\n".
        bytes += line + "\r\n";
    }
    // The order of the three steps matters, and || stops at the first failure. write() returns the
    // number of bytes taken or -1, so a result other than the full size counts as failed. commit()
    // runs only after a full write; if it is not reached, QSaveFile's destructor discards the
    // temporary file and the old one stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        // Leaving here destroys the QSaveFile, which is why its errorString() is copied out first.
        return false;
    }
    return true;
}
