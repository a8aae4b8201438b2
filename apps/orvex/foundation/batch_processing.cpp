// The open-dialog count.
#include "batch_processing.h"

std::atomic<int> g_bBatchProcessing{0};
