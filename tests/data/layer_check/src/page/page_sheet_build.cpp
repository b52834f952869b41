#include "page_sheet.h"
