#include "core/Random.h"

constinit CRandom gRandom;
