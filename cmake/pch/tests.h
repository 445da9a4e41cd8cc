// The precompiled header of the test programs, the benchmarks and the tools:
// the libraries' set with GoogleTest and Qt's test headers.
#pragma once

#include "library.h"

#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
