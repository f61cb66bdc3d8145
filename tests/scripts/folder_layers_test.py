#!/usr/bin/env python3
"""scripts/folder-layers on small trees made for each case.

    folder_layers_test.py PATH_OF_FOLDER_LAYERS
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None

# Each case: the files of a tree, the exit status, the loop lines in order, lines that must be
# printed and lines that must not.
CASES = [
    {
        "name": "layers in order",
        "files": {
            "platform/text.h": '#include <QString>\n',
            "settings/model.h": '#include "platform/text.h"\n#include <app/window.h>\n',
            "gateway/session.cpp": '#include "gateway/session.h"\n#include "settings/model.h"\n',
            "gateway/session.h": '# include "platform/text.h"\n',
            "app/window.cpp": '#include "gateway/session.h"\n#include "app/window.h"\n',
            "app/window.h": "",
            "view/main.cpp": '#include "app/window.h"\n',
            # Not source folders: their includes make no edge.
            "tests/app/window_test.cpp": '#include "app/window.h"\n',
            "tools/sim/main.cpp": '#include "settings/model.h"\n',
            "build/gen/moc.cpp": '#include "gateway/session.h"\n',
            "build-sanitize/moc.cpp": '#include "gateway/session.h"\n',
            "contrib/x.cpp": '#include "app/window.h"\n',
            "platform/fixture.h": '#include "tests/support/x.h"\n#include "build/gen/moc.h"\n',
            "docs/notes.txt": '#include "app/window.h"\n',
        },
        "status": 0,
        "loops": [],
        "printed": ["app -> gateway (1)", "gateway -> platform (1)", "gateway -> settings (1)",
                    "settings -> platform (1)", "view -> app (1)", "folder layers: no loop"],
        "not printed": ["settings -> app (1)", "platform -> tests (1)", "platform -> build (1)",
                        "tools -> settings (1)", "gateway -> gateway (1)"],
    },
    {
        "name": "loops",
        "files": {
            "app/window.cpp": '#include "link/connection.h"\n',
            "link/connection.h": '#include "protocol/reader.h"\n',
            "link/connection.cpp": '#include "app/window.h"\n#include "app/pages.h"\n',
            "link/debug.cpp": '#include "app/window.h"\n',
            "protocol/reader.cpp": '#include "link/connection.h"\n#include "platform/text.h"\n',
            "protocol/rules.cpp": '#include "app/window.h"\n',
            "platform/text.h": "",
        },
        "status": 1,
        "loops": ["loop: app -> link -> app",
                  "loop: app -> link -> protocol -> app",
                  "loop: link -> protocol -> link"],
        "printed": ["    app/window.cpp includes link/connection.h",
                    "    link/connection.cpp includes app/window.h",
                    "    link/connection.cpp includes app/pages.h",
                    "    link/debug.cpp includes app/window.h",
                    "    link/connection.h includes protocol/reader.h",
                    "    protocol/reader.cpp includes link/connection.h",
                    "    protocol/rules.cpp includes app/window.h"],
        "not printed": ["    protocol/reader.cpp includes platform/text.h",
                        "folder layers: no loop"],
    },
    {
        "name": "session layer reaching up",
        "files": {
            "gateway/session.cpp": '#include "app/window.h"\n#include "platform/text.h"\n',
            "gateway/sub/reader.h": '#include "../../i18n/texts.h"\n',
            "settings/model.cpp": '#include "configuration/script.h"\n#include "view/form.h"\n',
            "settings/rules.h": '#include "settings/model.h"\n#include "transport/link.h"\n',
            "transport/link.cpp": '#include "gateway/session.h"\n#include "toolkit/dispatch.h"\n',
            "runtime/fiber.cpp": '#include "toolkit/control.h"\n',
            "i18n/words.cpp": '#include "configuration/script.h"\n',
            "app/window.h": "",
            "i18n/texts.h": "",
            "configuration/script.h": "",
            "view/form.h": "",
            "transport/link.h": "",
            "toolkit/dispatch.h": "",
            "toolkit/control.h": "",
            "platform/text.h": "",
        },
        "status": 1,
        "loops": [],
        "printed": ["gateway/session.cpp includes app/window.h",
                    "gateway/sub/reader.h includes i18n/texts.h",
                    "settings/model.cpp includes configuration/script.h",
                    "settings/model.cpp includes view/form.h",
                    "transport/link.cpp includes gateway/session.h",
                    "runtime/fiber.cpp includes toolkit/control.h"],
        "not printed": ["gateway/session.cpp includes platform/text.h",
                        "settings/rules.h includes transport/link.h",
                        "transport/link.cpp includes toolkit/dispatch.h",
                        "i18n/words.cpp includes configuration/script.h",
                        "folder layers: no loop"],
    },
    {
        "name": "window pointers outside the windows",
        "files": {
            "gateway/session.cpp": 'void f() { F_Connection->show(); }\n',
            "cli/main.cpp": 'int x;\n// F_Debug is only mentioned here\nauto* m = F_zorv_config_main;\n',
            "settings/pages.h": 'Pages(const char* name = "F_zorv_config_main");\n',
            "app/window.cpp": 'F_Login->show();\n',
            "view/main.cpp": 'F_zorv_config_main->show();\n',
            "view/form.cpp": 'F_Debug->hide();\n',
        },
        "status": 1,
        "loops": [],
        "printed": ["gateway/session.cpp:1 names a global window pointer",
                    "cli/main.cpp:3 names a global window pointer",
                    "view/form.cpp:1 names a global window pointer"],
        "not printed": ["cli/main.cpp:2 names a global window pointer",
                        "settings/pages.h:1 names a global window pointer",
                        "app/window.cpp:1 names a global window pointer",
                        "view/main.cpp:1 names a global window pointer",
                        "folder layers: no loop"],
    },
]


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as out:
            out.write(text)


class FolderLayersTest(unittest.TestCase):
    def test_cases(self):
        for case in CASES:
            with self.subTest(case["name"]), tempfile.TemporaryDirectory() as root:
                make_tree(root, case["files"])
                run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True,
                                     text=True)
                lines = run.stdout.splitlines()
                self.assertEqual(run.returncode, case["status"], run.stdout + run.stderr)
                self.assertEqual([l for l in lines if l.startswith("loop:")], case["loops"])
                for line in case["printed"]:
                    self.assertIn(line, lines)
                for line in case["not printed"]:
                    self.assertNotIn(line, lines)

    def test_a_root_that_is_no_directory_is_refused(self):
        with tempfile.TemporaryDirectory() as root:
            run = subprocess.run([sys.executable, SCRIPT, os.path.join(root, "missing")],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 2)
            self.assertIn("missing", run.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
