// TSunBalcony in cadhost: balconies of every kind read back by ezdxf.
#include "cadhost_run.h"

#include <gtest/gtest.h>
