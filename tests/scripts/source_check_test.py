#!/usr/bin/env python3
"""Runs scripts/source-check.py on small scratch trees: a clean library passes, and each kind of
fault it exists to catch makes it fail and names the files."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'scripts',
                      'source-check.py')

CMAKE = '''set(PELMORA_UNITY_ALONE_SOURCES
    ${PROJECT_SOURCE_DIR}/src/lib/Alone.cpp
)
pelmora_library(lib DEPS)
'''

CLEAN_A = '''#include "lib/A.h"
namespace pelmora {
namespace {
double halfOf(double v) { return v / 2; }
struct Pair { int a, b; };
}  // namespace
double A::run(double v) { return halfOf(v); }
}  // namespace pelmora
'''

CLEAN_B = '''#include "lib/B.h"
// helper(int) in a comment and "static int helper(int)" in a string are no definitions.
namespace pelmora {
namespace {
using Number = double;
int twiceOf(int v) { return 2 * v; }
}  // namespace
int B::run(int v) {
    struct Pair { int x; };  // a type inside a function is its own
    return twiceOf(v);
}
}  // namespace pelmora
'''


def run_check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {'src/CMakeLists.txt': CMAKE, **files}.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w') as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class SourceCheck(unittest.TestCase):
    def test_clean_library_passes(self):
        code, out = run_check({'src/lib/A.cpp': CLEAN_A, 'src/lib/B.cpp': CLEAN_B})
        self.assertEqual((code, out), (0, ''))

    def test_a_subfolder_built_by_its_own_cmake_file_is_apart(self):
        helper = 'namespace pelmora {\nnamespace {\ndouble halfOf(float v) { return v; }\n}\n}\n'
        code, out = run_check({'src/lib/A.cpp': CLEAN_A, 'src/lib/B.cpp': CLEAN_B,
                               'src/lib/module/CMakeLists.txt': 'add_library(module MODULE C.cpp)\n',
                               'src/lib/module/C.cpp': helper})
        self.assertEqual((code, out), (0, ''))
        code, out = run_check({'src/lib/A.cpp': CLEAN_A, 'src/lib/B.cpp': CLEAN_B,
                               'src/lib/module/C.cpp': helper})
        self.assertEqual(code, 1, out)
        self.assertIn('src/lib/module/C.cpp', out)

    def test_faults_fail_and_name_both_files(self):
        cases = [
            ('helpers of one name, other signatures',
             'namespace pelmora {\nnamespace {\ndouble halfOf(float v) { return v; }\n}\n}\n',
             'file-local name "halfOf"'),
            ('a static helper of the same name',
             'namespace pelmora {\nstatic double halfOf(double v) { return v; }\n}\n',
             'file-local name "halfOf"'),
            ('a file-local type of the same name',
             'namespace pelmora {\nnamespace {\nstruct Pair { double x; };\n}\n}\n',
             'file-local name "Pair"'),
            ("a helper named as another file's function",
             'namespace pelmora {\nnamespace {\nint scaled(int v) { return v; }\n}\n}\n',
             'also a function another file'),
            ('a type defined twice in one namespace',
             'namespace pelmora {\nstruct A { int x; };\n}\n'
             'namespace pelmora {\nstruct A { int y; };\n}\n',
             None),
            ('an alias of one name for another type',
             'namespace pelmora {\nnamespace {\nusing Number = float;\n}\n}\n',
             'file-local alias "Number"'),
            # At the start of a line it makes the file compile alone; indented, it is batched.
            ('a using directive at file scope',
             '#include <chrono>\nnamespace pelmora {\n    using namespace std::chrono;\n}\n',
             'file-scope "using namespace std::chrono"'),
            ('a using-declaration at file scope',
             'namespace pelmora {\nusing std::swap;\n}\n', 'file-scope "using std::swap"'),
            ('a namespace alias at file scope',
             'namespace pelmora {\nnamespace fs = std::filesystem;\n}\n',
             'file-scope "namespace fs = std::filesystem"'),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                files = {'src/lib/A.cpp': CLEAN_A, 'src/lib/B.cpp': CLEAN_B, 'src/lib/C.cpp': text}
                if name.startswith('a helper named'):
                    files['src/lib/D.cpp'] = ('namespace pelmora {\n'
                                              'int scaled(int v, int by) { return v * by; }\n}\n')
                if expected is None:
                    files['src/lib/D.cpp'] = 'namespace pelmora {\nstruct A { int z; };\n}\n'
                    expected = 'type "pelmora::A"'
                code, out = run_check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertIn('src/lib/C.cpp', out)

    def test_files_that_compile_alone_are_left_out(self):
        clash = 'namespace pelmora {\nnamespace {\ndouble halfOf(float v) { return v; }\n}\n}\n'
        leaking = '#define LOUD 1\nnamespace pelmora {\nnamespace {\nint twiceOf(long v) { return v; }\n}\n}\n'
        code, out = run_check({'src/lib/A.cpp': CLEAN_A, 'src/lib/B.cpp': CLEAN_B,
                               'src/lib/Alone.cpp': clash, 'src/lib/Leaking.cpp': leaking})
        self.assertEqual((code, out), (0, ''))

    def test_a_room_includes_only_from_the_rooms_below(self):
        cases = [
            ('src/ui/montage/Panel.cpp', '#include "ui/kit/Theme.h"\n#include "ui/design/Page.h"\n', None),
            ('src/ui/kit/Button.cpp', '#include "ui/shell/SharedViews.h"\n', 'the kit room includes from the shell room'),
            ('src/ui/montage/Panel.cpp', '#include "ui/frame/EditorView.h"\n', 'the montage room includes from the frame room'),
            ('src/ui/attic/Old.cpp', '#include "ui/kit/Theme.h"\n', 'a room the source check does not know'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                code, out = run_check({'src/lib/A.cpp': CLEAN_A, path: text})
                if expected is None:
                    self.assertEqual((code, out), (0, ''))
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)
                    self.assertIn(os.path.dirname(path), out)

    def test_a_helper_named_as_what_a_partner_includes(self):
        # B.cpp's own twiceOf and Number meet the header that A.cpp includes in a batch.
        cases = [
            ('namespace pelmora {\nint twiceOf(int v, int by);\n}\n', 'file-local name "twiceOf"'),
            ('namespace pelmora {\nusing Number = float;\n}\n', 'file-local name "Number"'),
            ('namespace pelmora {\nusing Number = double;\n}\n', None),
            ('namespace pelmora::tools {\nint twiceOf(int v);\n}\n', None),
        ]
        for header, expected in cases:
            with self.subTest(header=header):
                code, out = run_check({'src/lib/A.cpp': '#include "other/Tools.h"\n' + CLEAN_A,
                                       'src/lib/B.cpp': CLEAN_B, 'src/other/Tools.h': header})
                if expected is None:
                    self.assertEqual((code, out), (0, ''))
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)
                    self.assertIn('src/other/Tools.h', out)
                    self.assertIn('src/lib/B.cpp', out)

    def test_a_helper_named_as_what_a_partner_brings_in(self):
        # A test program's file-scope using-declaration meets the other file's own helper of
        # that name in their batch's one anonymous namespace: the helper becomes an overload.
        taking = ('namespace pelmora {\nnamespace {\nusing testing::near;\n}\n'
                  'TEST(A, Near) { EXPECT_TRUE(near(1.0, 1.0)); }\n}\n')
        for helper, expected in [('near', 'file-local name "near" is also brought in'),
                                 ('nearColor', None)]:
            with self.subTest(helper=helper):
                own = ('namespace pelmora {\nnamespace {\nbool ' + helper +
                       '(int a, int b, int by = 2) { return a - b < by; }\n}\n}\n')
                code, out = run_check({'tests/CMakeLists.txt': 'pelmora_tests(lib DEPS)\n',
                                       'tests/lib/ATests.cpp': taking, 'tests/lib/BTests.cpp': own})
                if expected is None:
                    self.assertEqual((code, out), (0, ''))
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)
                    self.assertIn('tests/lib/ATests.cpp', out)
                    self.assertIn('tests/lib/BTests.cpp', out)

    def test_libtorch_stays_in_the_tensor_module_and_narrow(self):
        narrow = '#include <ATen/core/Tensor.h>\n#include <ATen/ops/linear.h>\n'
        cases = [
            ('src/platform/ml/tensors/Net.cpp', narrow, None),
            ('src/platform/ml/tensors/Net.cpp', '#include <ATen/ATen.h>\n', '<ATen/ATen.h> declares every operator'),
            ('src/platform/ml/tensors/Net.cpp', '#include <torch/torch.h>\n', '<torch/torch.h> declares'),
            ('src/platform/ml/tensors/Net.cpp', '#include <ATen/TensorIndexing.h>\n', '<ATen/TensorIndexing.h>'),
            ('src/platform/ml/tensors/Net.h', narrow, 'libtorch is included outside'),
            ('src/platform/ml/Net.cpp', narrow, 'libtorch is included outside'),
            ('src/platform/ml/chat/Net.cpp', narrow, 'libtorch is included outside'),
            ('src/lib/Other.cpp', '#include <c10/core/ScalarType.h>\n', 'libtorch is included outside'),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                code, out = run_check({'src/lib/A.cpp': CLEAN_A, path: text})
                if expected is None:
                    self.assertEqual((code, out), (0, ''))
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)
                    self.assertIn(path, out)


if __name__ == '__main__':
    unittest.main()
