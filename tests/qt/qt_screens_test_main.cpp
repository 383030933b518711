// Runs the Qt screen tests on the offscreen platform given a layout of three screens: the primary
// 1280 x 1024 at the origin, a second 1024 x 768 to its left at negative coordinates, and a third
// of twice the density to its right, 1280 x 720 of Qt's pixels and 2560 x 1440 device pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    QTemporaryDir dir;
    const std::string config = dir.filePath("screens.json").toStdString();
    std::ofstream(config) << R"({"screens": [
        {"name": "primary", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96},
        {"name": "left", "x": -1024, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96},
        {"name": "double", "x": 1280, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96,
         "dpr": 2}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
