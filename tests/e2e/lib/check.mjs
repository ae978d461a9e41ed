// The Article 50 Check's questionnaire in the real window: an answer picked by a click, and the
// answers that lead to each result level.

export const pick = async (s, question, value) => s.click(await s.find(`.q4[data-question="${question}"] .o4[data-value="${value}"]`));

// For each level in turn, the answers (question, value) to click after "Start over" from the
// level before: the questionnaire keeps its answers, so each level changes only some.
export const CLICKS = {
  none: [['contentType', 'photography'], ['audienceLocation', 'outside'], ['aiTools', 'generative'], ['aiTools', 'none'],
    ['professionalContext', 'hobbyist'], ['publishingVolume', 'under10']],
  preventive: [['audienceLocation', 'eu']],
  partial: [['aiTools', 'generative'], ['aiTools', 'voice'], ['audienceLocation', 'outside']],
  full: [['audienceLocation', 'global'], ['professionalContext', 'newsroom'], ['publishingVolume', '200plus']],
};
