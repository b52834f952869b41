#include "song_tint.h"
