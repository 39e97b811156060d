#include "processor/GateEngine.h"

#include <gtest/gtest.h>

TEST (GateEngine, Placeholder) {}
