#pragma once
// Peers on one level include nothing of each other.
#include "i18n/names.h"
