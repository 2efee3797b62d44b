"""scripts/check-layers on small trees: each case one rule, its files and the lines expected."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers")

# Headers every case has, so that includes of them resolve.
BASE = {
    "platform/log.h": "#pragma once\n#include <QString>\n",
    "camera/led.h": '#include "platform/log.h"\n',
    "library/store.h": '#include "platform/log.h"\n',
    "capture/session.h": '#include "camera/led.h"\n#include "platform/log.h"\n',
    "capture/uvc/device.h": '#include "capture/session.h"\n',
    "liveview/view.h": '#include "capture/session.h"\n#include <QWidget>\n',
    "app/main.cpp": '#include "liveview/view.h"\n#include "capture/uvc/device.h"\n'
                    '#include <QtWidgets/QMainWindow>\n#include "generated/not_in_src.h"\n',
    "capture/CMakeLists.txt": "kelvarion_add_library(kelvarion_capture session.cpp)\n"
                              "target_link_libraries(kelvarion_capture PUBLIC\n"
                              "    kelvarion_camera # the LEDs\n    Qt6::Gui)\n",
    "camera/CMakeLists.txt": "kelvarion_add_library(kelvarion_camera led.cpp)\n",
    "liveview/CMakeLists.txt": "kelvarion_add_library(kelvarion_liveview view.cpp)\n"
                               "target_link_libraries(kelvarion_liveview PUBLIC kelvarion_capture "
                               "Qt6::Widgets kelvarion_options)\n",
}

CASES = [
    ("a tree that keeps every rule", {}, []),
    ("an upward include", {"camera/up.cpp": '#include "capture/session.h"\n'},
     ["src/camera/up.cpp:1: camera includes capture/session.h of capture",
      "folders in a cycle: camera, capture"]),
    ("folders beside each other", {"library/side.cpp": '\n#include "camera/led.h"\n'},
     ["src/library/side.cpp:2: library includes camera/led.h of camera"]),
    ("the engine naming its backend", {"capture/pick.cpp": '#include "capture/uvc/device.h"\n'},
     ["src/capture/pick.cpp:1: capture includes capture/uvc/device.h of capture/uvc",
      "folders in a cycle: capture, capture/uvc"]),
    ("widget headers in the engine",
     {"capture/uvc/w.cpp": "#include <QLabel>\n  #  include <QtWidgets/qdialog.h>\n"
                           "#include <QImage>\n#include <QtPrintSupport/QPrinter>\n"},
     ["src/capture/uvc/w.cpp:1: capture/uvc includes the widget header <QLabel>",
      "src/capture/uvc/w.cpp:2: capture/uvc includes the widget header <QtWidgets/qdialog.h>",
      "src/capture/uvc/w.cpp:4: capture/uvc includes the widget header <QtPrintSupport/QPrinter>"]),
    ("a folder the table does not place", {"newroom/a.h": "#pragma once\n"},
     ["src/newroom/a.h: its folder has no place in the layer table"]),
    ("links going up or to widgets",
     {"library/CMakeLists.txt": "kelvarion_add_library(kelvarion_library a.cpp)\n"
                                "target_link_libraries(kelvarion_library PUBLIC kelvarion_liveview\n"
                                "  PRIVATE Qt6::Widgets kelvarion_nowhere)\n"},
     ["src/library/CMakeLists.txt: kelvarion_library of library links Qt6::Widgets",
      "src/library/CMakeLists.txt: kelvarion_library links kelvarion_nowhere, no library of src/",
      "src/library/CMakeLists.txt: kelvarion_library of library links kelvarion_liveview of liveview"]),
    ("a cycle between two folders", {"capture/back.cpp": '#include "liveview/view.h"\n'},
     ["src/capture/back.cpp:1: capture includes liveview/view.h of liveview",
      "folders in a cycle: capture, liveview"]),
]


def run_on(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**BASE, **files}.items():
            path = os.path.join(root, "src", name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        result = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    lines = result.stdout.splitlines()
    return result.returncode, [line for line in lines if not line.startswith("check-layers:")]


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        for title, files, expected in CASES:
            with self.subTest(title):
                code, lines = run_on(files)
                self.assertEqual(sorted(lines), sorted(expected))
                self.assertEqual(code, 1 if expected else 0)


if __name__ == "__main__":
    unittest.main()
