import array
import random

import pytest

from _kelbo import eval as ev
from _kelbo.simulation import GameType


def random_masks(n, cards, seed):
    rnd = random.Random(seed)
    out = []
    for i in range(n):
        ids = rnd.sample(range(52), cards[i % len(cards)])
        out.append(sum(1 << c for c in ids))
    return out


def test_evaluate_masks_agrees_with_single_evaluation():
    masks = random_masks(2000, [5, 6, 7], 1)
    scores = ev.evaluate_masks(array.array("Q", masks))
    assert isinstance(scores, array.array) and scores.typecode == "I"
    assert list(ev.evaluate_masks(masks)) == list(scores)  # a plain list works too
    # A hand's score orders like its HandValue: compare neighbours pairwise.
    values = [ev.evaluate_mask(m) for m in masks]
    keys = [(int(v.category), v.kickers) for v in values]
    for i in range(len(masks) - 1):
        assert (scores[i] > scores[i + 1]) == (keys[i] > keys[i + 1])
        assert (scores[i] == scores[i + 1]) == (keys[i] == keys[i + 1])
        assert scores[i] >> 20 == int(values[i].category)


def test_high_bits_are_ignored_and_empty_input_is_fine():
    masks = random_masks(10, [7], 2)
    assert list(ev.evaluate_masks([m | (1 << 63) for m in masks])) == list(ev.evaluate_masks(masks))
    assert len(ev.evaluate_masks(array.array("Q"))) == 0
    assert len(ev.plo_scores([], [])) == 0


@pytest.fixture(scope="module")
def many_masks():
    return random_masks(200_000, [7], 3)


@pytest.mark.parametrize("threads", [1, 2, 8])
def test_numpy_arrays_and_threads(threads, many_masks):
    np = pytest.importorskip("numpy")
    masks = np.array(many_masks, dtype=np.uint64)
    expected = ev.evaluate_masks(masks, threads=1)
    got = np.frombuffer(ev.evaluate_masks(masks, threads=threads), dtype=np.uint32)
    assert np.array_equal(got, np.frombuffer(expected, dtype=np.uint32))
    strided = ev.evaluate_masks(masks[::3])
    assert list(strided[:100]) == list(expected[::3][:100])


def test_bad_count_names_the_first_bad_index():
    masks = random_masks(100, [7], 4)
    masks[42] = 0b1111
    masks[77] = 0
    with pytest.raises(RuntimeError, match=r"^evaluate_masks requires 5 to 7 cards \(index 42\)$"):
        ev.evaluate_masks(masks)


@pytest.mark.parametrize(
    "bad",
    [array.array("d", [1.0]), array.array("i", [31]), array.array("q", [31]), b"\x1f" * 8, "abc", [1.5], [-1], None],
)
def test_wrong_element_types_raise_type_error(bad):
    with pytest.raises(TypeError):
        ev.evaluate_masks(bad)


def test_plo_scores():
    rnd = random.Random(9)
    holes, boards = [], []
    for _ in range(500):
        ids = rnd.sample(range(52), 9)
        holes.append(sum(1 << c for c in ids[:4]))
        boards.append(sum(1 << c for c in ids[4:]))
    scores = ev.plo_scores(array.array("Q", holes), boards)
    for h, b, s in zip(holes, boards, scores):
        value = ev.evaluate_hand(b, h, game=GameType.Plo)
        assert s >> 20 == int(value.category)
        assert [(s >> shift) & 0xF for shift in (16, 12, 8, 4, 0)][: len(value.kickers)] == value.kickers
    with pytest.raises(ValueError, match=r"differ in length \(2 and 1\)"):
        ev.plo_scores(holes[:2], boards[:1])
    holes[3] = holes[3] | boards[3] & -boards[3]
    with pytest.raises(RuntimeError, match=r"index 3"):
        ev.plo_scores(holes, boards)
