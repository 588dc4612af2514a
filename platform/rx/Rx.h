// The whole stream layer in one include.
#pragma once

#include "platform/rx/Binding.h"
#include "platform/rx/Cancellable.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Publisher.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Subjects.h"
