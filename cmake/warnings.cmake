# The warnings of every build; -DCMAKE_COMPILE_WARNING_AS_ERROR=ON makes them errors.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow)

# The program's own code also keeps every narrowing conversion explicit.
set(KESP_STRICT_WARNINGS -Wconversion -Wsign-conversion)
