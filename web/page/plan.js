'use strict';
// The "Plan a study" section: the four plans as a choice, each with its
// fields, and the engine's plan as a result table, the sentence for the
// protocol (with Copy) and the plot, following each edit and the level.
(() => {
  const $ = (id) => document.getElementById(id);
  const page = window.KelvaraPage;
  const kinds = [...document.querySelectorAll('input[name="plan-kind"]')];
  const message = $('plan-message');
  const results = $('plan-results');
  const sentence = $('plan-sentence');
  const status = $('plan-status');
  let engine = null;

  const field = (kind, name) => $(`plan-${kind}-${name}`).value;
  // The request of each plan from its fields: an exact or paired plan is
  // about the sensitivity or the specificity, which names its inputs.
  const requests = {
    precision: () => ({
      sensitivity: field('precision', 'sensitivity'), specificity: field('precision', 'specificity'),
      prevalence: field('precision', 'prevalence'), width: field('precision', 'width'),
    }),
    exact: () => ({
      [field('exact', 'proportion')]: field('exact', 'expected'),
      minimum: field('exact', 'minimum'), power: field('exact', 'power'),
    }),
    paired: () => {
      const proportion = field('paired', 'proportion');
      return {
        [proportion]: field('paired', 'first'), [`${proportion}2`]: field('paired', 'second'),
        discordant: field('paired', 'discordant'), power: field('paired', 'power'),
        prevalence: field('paired', 'prevalence'),
      };
    },
    // The area's plan is for a half-width, for a power, whose minimal area
    // goes with it, or for the power to tell two tests' areas apart on the
    // same patients (the plan "auc-paired"); the fields of the other goals
    // are left out.
    auc: () => {
      const goal = field('auc', 'goal');
      $('plan-auc-width').disabled = goal !== 'width';
      $('plan-auc-power').disabled = goal === 'width';
      $('plan-auc-minimum').disabled = goal !== 'power';
      $('plan-auc-auc2').disabled = goal !== 'paired';
      $('plan-auc-correlation').disabled = goal !== 'paired';
      const common = { auc: field('auc', 'auc'), ratio: field('auc', 'ratio') };
      if (goal === 'width') return { ...common, width: field('auc', 'width') };
      if (goal === 'power') return { ...common, power: field('auc', 'power'), minimum: field('auc', 'minimum') };
      return {
        ...common, plan: 'auc-paired', auc2: field('auc', 'auc2'),
        correlation: field('auc', 'correlation'), power: field('auc', 'power'),
      };
    },
  };

  const chosenKind = () => kinds.find((input) => input.checked).value;

  function update() {
    const kind = chosenKind();
    for (const input of kinds) $(`plan-${input.value}-fields`).hidden = input.value !== kind;
    if (!engine) return;
    const { level } = page.choice();
    // A plan's fields may name a plan of their own ("auc-paired").
    const answer = engine.answer({ analysis: 'plan', plan: kind, ...requests[kind](), level });
    const planned = answer.error === undefined;
    message.textContent = planned ? '' : answer.error;
    results.hidden = !planned;
    status.textContent = '';
    if (!planned) return;
    $('plan-table').replaceChildren(page.resultBlock(answer.table));
    sentence.textContent = answer.sentence;
    $('plan-plot').replaceChildren(page.svgElement(answer.plot));
  }

  for (const input of document.querySelectorAll('#plan input, #plan select')) {
    input.addEventListener(input.type === 'radio' || input.tagName === 'SELECT' ? 'change' : 'input', update);
  }
  $('plan-copy').addEventListener('click', async () => {
    await page.copyElementText(sentence);
    status.textContent = 'Sentence copied.';
  });
  page.onChoiceChanged(update);
  page.onReady((loaded) => {
    engine = loaded;
    update();
  });
  update();
})();
