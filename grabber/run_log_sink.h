// Where the grabber's parts send a finished log message: the sink is declared beside the
// parsers, the lowest of the parts that log, so every part above takes it from there.
#pragma once

#include "grabber/parse/run_log_sink.h"
