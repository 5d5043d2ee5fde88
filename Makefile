# `make run`: install what is missing, build, start the application.
# `make test`: install what is missing, build, run every test.
# `make fuzz`: build, then run every fuzz target for FUZZ_SECONDS (all at
# once); not part of `make test`, whose fuzz tests run 15 s each.
BUILD ?= build
TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 300

.PHONY: setup build run test fuzz clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(TYPE) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)

# The browser journeys share one slot per two jobs, at least two
# (test_resources.sh). Two jobs more than JOBS: the sanitizer checks
# (asan_unit, store_tsan) each hold a job while they build their own trees
# at a lower priority, and the tests beside them should not lose those jobs.
# A failed test's output is printed again at the end, where the log's tail
# shows it. Then no program of the build that this run started may still be
# running: a test that leaves one behind fails the run (ones an earlier run
# left in the same build folder are only named).
test: build
	@bash scripts/test_resources.sh $(JOBS) >$(BUILD)/test-resources.json
	@status=0; since=$$(bash scripts/leftover_processes.sh --now); \
	  (cd $(BUILD) && ctest -j $$(( $(JOBS) + 2 )) --resource-spec-file test-resources.json --output-on-failure --timeout 600) || \
	  { status=1; bash scripts/failed_test_output.sh $(BUILD); }; \
	  bash scripts/leftover_processes.sh $(BUILD) $$since || status=1; exit $$status

fuzz: build
	@bash scripts/fuzz.sh $(BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
